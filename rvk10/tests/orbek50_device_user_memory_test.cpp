// The user memory of a protocol 5.0 register (bytes and strings written, read back and
// committed) and the scripts stored in the device, called now or deferred.
#include <gtest/gtest.h>
#include <string>

#include "emulator_link.h"
#include "librvk10_constants.h"
#include "p50_device_test_support.h"
#include "utils/array_property.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;

namespace {

// Runs one user memory operation and gives its driver error. The output list is not emptied here,
// so results pile up until the caller resets it, and the tests take the newest with getLast.
int memoryCall(Orbek50FiscalPrinter &device, Parameters &input, Utils::Properties &output)
{
    return errorOf([&] { device.userMemoryOperation(input.list, output, Utils::Properties()); });
}

}

// The operation numbers used below are 0 for the size, 1 and 2 to read and write bytes, 3 and 4 to
// read and write a string, and 5 to commit.
TEST(Orbek50UserMemory, BytesAndStringsAreWrittenReadBackAndCommitted)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    Utils::Properties output;
    {
        Parameters input;
        input.integer(LIBRVK_PARAM_USER_MEMORY_OPERATION, 0);
        ASSERT_EQ(memoryCall(device, input, output), 0);
        EXPECT_EQ(output.getLast(LIBRVK_PARAM_COUNT)->asInteger(), 8192u);
        output.reset();
    }
    {
        Parameters input;
        input.integer(LIBRVK_PARAM_USER_MEMORY_OPERATION, 2).integer(LIBRVK_PARAM_USER_MEMORY_ADDRESS, 100);
        // The byte 3Bh is the semicolon that also ends the fields of an answer, so the data only
        // comes back whole if it is kept apart from the separators.
        input.list.push_back(new Utils::ArrayProperty(LIBRVK_PARAM_USER_MEMORY_DATA,
                                                      Utils::CmdBuf(std::vector<unsigned char>{1, 0x3B, 0x7E, 4})));
        ASSERT_EQ(memoryCall(device, input, output), 0);
        Parameters read;
        // Reading bytes needs the count as well as the address; the string read further down is
        // given an address only.
        read.integer(LIBRVK_PARAM_USER_MEMORY_OPERATION, 1).integer(LIBRVK_PARAM_USER_MEMORY_ADDRESS, 100).integer(
            LIBRVK_PARAM_COUNT, 4);
        ASSERT_EQ(memoryCall(device, read, output), 0);
        EXPECT_EQ(output.getLast(LIBRVK_PARAM_USER_MEMORY_DATA)->asArray().buffer(),
                  (std::vector<unsigned char>{1, 0x3B, 0x7E, 4}));
        output.reset();
    }
    {
        Parameters input;
        // The text mixes Cyrillic letters, a semicolon and the № sign, so both the character
        // conversion and the separator handling have to work in the two directions.
        input.integer(LIBRVK_PARAM_USER_MEMORY_OPERATION, 4)
            .integer(LIBRVK_PARAM_USER_MEMORY_ADDRESS, 200)
            .text(LIBRVK_PARAM_USER_MEMORY_STRING, L"Кухня; №1");
        ASSERT_EQ(memoryCall(device, input, output), 0);
        Parameters read;
        read.integer(LIBRVK_PARAM_USER_MEMORY_OPERATION, 3).integer(LIBRVK_PARAM_USER_MEMORY_ADDRESS, 200);
        ASSERT_EQ(memoryCall(device, read, output), 0);
        EXPECT_EQ(output.getLast(LIBRVK_PARAM_USER_MEMORY_STRING)->asString(), L"Кухня; №1");
        output.reset();
        Parameters commit;
        // The commit covers the memory as a whole and takes neither an address nor data.
        commit.integer(LIBRVK_PARAM_USER_MEMORY_OPERATION, 5);
        EXPECT_EQ(memoryCall(device, commit, output), 0);
    }
    struct Case {
        const char *name;
        int operation;
        // Whether the address is passed. It separates a call that lacks only its text from one
        // that lacks the address as well.
        bool address;
        int error;
    };
    const Case refusals[] = {
        {"a string without its text", 4, true, LIBRVK_ERROR_NO_REQUIRED_PARAM},
        {"a string without an address", 4, false, LIBRVK_ERROR_NO_REQUIRED_PARAM},
        {"operation 6", 6, false, LIBRVK_ERROR_NOT_SUPPORTED},
    };
    for (const Case &c : refusals) {
        Parameters input;
        input.integer(LIBRVK_PARAM_USER_MEMORY_OPERATION, static_cast<std::uint32_t>(c.operation));
        if (c.address)
            input.integer(LIBRVK_PARAM_USER_MEMORY_ADDRESS, 1);
        EXPECT_EQ(memoryCall(device, input, output), c.error) << c.name;
    }
}

TEST(Orbek50UserMemory, AScriptIsCalledNowOrDeferred)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    // Prepares the emulator's answer to the call of script 77. It carries seven fields, a to g,
    // two more than the driver has results for.
    putRows(link, {"fiscal 5132 77; 3030 a;b;c;d;e;f;g;"});
    Parameters input;
    input.text(LIBRVK_PARAM_USER_SCRIPT_ID, L"77");
    Utils::Properties output;
    ASSERT_EQ(errorOf([&] { device.callScript(input.list, output, Utils::Properties()); }), 0);
    EXPECT_EQ(output.size(), 5u) << "seven fields give five results";
    // The results follow the order of the fields, so the fifth is e, while f and g are dropped.
    EXPECT_EQ(output.getLast(LIBRVK_PARAM_USER_SCRIPT_RESULT_5)->asString(), L"e");
    output.reset();
    // The count is compared with its value before the call, so the test does not depend on what
    // the device has deferred already.
    const std::size_t before = device.deferredCount(LIBRVK_DEFER_POST);
    Parameters deferred;
    deferred.text(LIBRVK_PARAM_USER_SCRIPT_ID, L"77").integer(LIBRVK_PARAM_DEFER, LIBRVK_DEFER_POST);
    ASSERT_EQ(errorOf([&] { device.callScript(deferred.list, output, Utils::Properties()); }), 0);
    EXPECT_EQ(device.deferredCount(LIBRVK_DEFER_POST), before + 1);
    Parameters ignored;
    // A deferral value of 3 is accepted without an error, yet the script is neither queued nor
    // called.
    ignored.text(LIBRVK_PARAM_USER_SCRIPT_ID, L"77").integer(LIBRVK_PARAM_DEFER, 3);
    ASSERT_EQ(errorOf([&] { device.callScript(ignored.list, output, Utils::Properties()); }), 0);
    EXPECT_EQ(device.deferredCount(LIBRVK_DEFER_POST), before + 1);
    // The list was last reset after the immediate call, so its being empty covers both later
    // calls: neither the deferred script nor the ignored one gives results.
    EXPECT_TRUE(output.empty());
}
