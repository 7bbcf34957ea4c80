// The fiscal storage operations of a protocol 5.0 register against the emulator: a change of the
// registration with its attributes (format 1.2 conditions folded into attribute 1290), the
// attributes a registration adds by itself, the refusals before any report is begun, a control
// character in a plain-text attribute, the archive closing and a raw storage command.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "emulator_link.h"
#include "librvk10_constants.h"
#include "p50_device_test_support.h"
#include "utils/array_property.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;

namespace {

// Runs fnOperation and gives back just its error code, 0 when nothing was thrown. The outputs go
// into a local list that is reset before the return, so a test judges an operation by this code
// and by what the emulator or the register's status shows afterwards.
int runOperation(Orbek50FiscalPrinter &device, Parameters &input)
{
    Utils::Properties output;
    const int error = errorOf([&] { device.fnOperation(input.list, output, Utils::Properties()); });
    output.reset();
    return error;
}

}

TEST(Orbek50FnOperations, ANewRegistrationCarriesItsAttributesAndTheConditionsAsOneAttribute)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    Parameters input;
    // Attribute 1209 sets format 1.2, under which the conditions of use travel as bits of 1290.
    // The two true flags account for the two expected bits, 2h and 8000h, and the false 1108 adds
    // none. Together they make 8002h, which is stored low byte first and so reads "02 80".
    input.integer(LIBRVK_PARAM_FN_OPERATION_TYPE, LIBRVK_FNOP_CHANGE_PARAMETERS)
        .integer(1209, LIBRVK_FFD_1_2)
        .text(1048, L"ООО Велмора")
        .flag(1221, true)
        .flag(LIBRVK_PARAM_CATERING, true)
        .flag(1108, false);
    ASSERT_EQ(runOperation(device, input), 0);
    // The emulator's record is searched as text, so a tag is looked for together with its quotes;
    // the bare digits could also turn up inside another value.
    const std::string registration = link.emulator().control("registration");
    // 1290 = 2h | 8000h, the booleans themselves are no attributes
    EXPECT_NE(registration.find("\"1290\":\"02 80"), std::string::npos) << registration;
    EXPECT_EQ(registration.find("\"1221\""), std::string::npos) << registration;
    EXPECT_NE(registration.find("\"1048\""), std::string::npos) << registration;
    // a change of parameters adds neither 1101 nor 1205
    EXPECT_EQ(registration.find("\"1205\""), std::string::npos) << registration;
}

TEST(Orbek50FnOperations, TheOperationsAreRefusedBeforeAnyReportIsBegun)
{
    struct Case {
        const char *name;
        int ffd;  // 0: none given
        std::vector<std::pair<int, std::wstring>> texts;
        int error;
    };
    const Case cases[] = {
        {"format 1.0", 100, {}, LIBRVK_ERROR_INVALID_FFD_VERSION},
        {"a line feed in attribute 1227", 120, {{1227, L"ab\ncd"}}, LIBRVK_ERROR_NON_PRINTABLE_CHAR},
    };
    for (const Case &c : cases) {
        // A new emulator for each case keeps a report left open by one case from deciding the
        // result of the next.
        EmulatorDevice link;
        Parameters input;
        input.integer(LIBRVK_PARAM_FN_OPERATION_TYPE, LIBRVK_FNOP_CHANGE_PARAMETERS);
        if (c.ffd)
            input.integer(1209, static_cast<std::uint32_t>(c.ffd));
        for (const auto &[tag, text] : c.texts)
            input.text(tag, text);
        EXPECT_EQ(runOperation(link.device(), input), c.error) << c.name;
        // nothing left open
        EXPECT_FALSE(link.device().doGetStatusBytes().documentOpened()) << c.name;
    }
    EmulatorDevice link;
    Parameters none;
    // Without LIBRVK_PARAM_FN_OPERATION_TYPE there is no operation to choose, and that counts as a
    // missing parameter.
    EXPECT_EQ(runOperation(link.device(), none), LIBRVK_ERROR_NO_REQUIRED_PARAM);
    try {
        // The check is called directly because the error code does not show the position.
        // Positions in the message count from 1: the line feed at index 2 is reported as position
        // 3.
        Orbek50FiscalPrinter::checkCodingFNTags(1227, Utils::CmdBuf(std::vector<unsigned char>{'a', 'b', '\n'}));
        ADD_FAILURE() << "a line feed passed";
    } catch (const Utils::Exception &error) {
        EXPECT_EQ(error.description(), L"Непечатаемые символы в реквизите 1227 (позиция 3)");
    }
    // A blank and a byte above 7Fh pass in 1227. The next call shows that the check depends on the
    // tag, since 1008 takes even a line feed.
    EXPECT_NO_THROW(Orbek50FiscalPrinter::checkCodingFNTags(1227, Utils::CmdBuf(std::vector<unsigned char>{0xC0, ' '})));
    EXPECT_NO_THROW(Orbek50FiscalPrinter::checkCodingFNTags(1008, Utils::CmdBuf(std::vector<unsigned char>{'\n'})));
}

TEST(Orbek50FnOperations, TheArchiveIsClosed)
{
    EmulatorDevice link;
    Parameters input;
    input.integer(LIBRVK_PARAM_FN_OPERATION_TYPE, LIBRVK_FNOP_CLOSE_ARCHIVE)
        .text(LIBRVK_PARAM_ADDITIONAL_ATTRIBUTE, L"закрытие");
    ASSERT_EQ(runOperation(link.device(), input), 0);
    // The closed archive shows as bit 5 (20h) of the state flags, read from the register again
    // after the operation.
    EXPECT_NE(link.device().doGetStatusBytes().stateFlags & 0x20, 0u);
}

TEST(Orbek50FnOperations, ARawStorageCommandGivesTheStoragesAnswer)
{
    EmulatorDevice link;
    Parameters input;
    input.list.push_back(new Utils::ArrayProperty(LIBRVK_PARAM_COMMAND_BUFFER, Utils::CmdBuf(std::vector<unsigned char>{0x30})));
    Utils::Properties output;
    ASSERT_EQ(errorOf([&] { link.device().runFnCommand(input.list, output, Utils::Properties()); }), 0);
    ASSERT_NE(output.getLast(LIBRVK_PARAM_ANSWER_BUFFER), nullptr);
    // the storage status: serial number at bytes 10-25
    const Utils::CmdBuf status = output.getLast(LIBRVK_PARAM_ANSWER_BUFFER)->asArray();
    // The serial number is copied through a raw pointer with no bounds check, so the length has to
    // be asserted first: 16 characters from offset 10 end at byte 25.
    ASSERT_GE(status.size(), 30u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(status.constData()) + 10, 16), "9999078900012345");
    output.reset();
    Parameters empty;
    EXPECT_EQ(errorOf([&] { link.device().runFnCommand(empty.list, output, Utils::Properties()); }),
              LIBRVK_ERROR_NO_REQUIRED_PARAM);
}

TEST(Orbek50FnOperations, ARegistrationAddsTheAttributeItsFormatNeeds)
{
    struct Case {
        const char *name;
        int ffd;
        const char *added;
        const char *absent;
    };
    // Each format is checked from both sides: the attribute it adds must be there and the one
    // belonging to the other format must not. An ffd of 0 leaves 1209 out of the input, and the
    // registration then behaves as format 1.05.
    const Case cases[] = {
        {"format 1.05", 0, "\"1101\":\"00\"", "\"1205\""},
        {"format 1.2", LIBRVK_FFD_1_2, "\"1205\":\"00 00 00 00\"", "\"1101\""},
    };
    for (const Case &c : cases) {
        EmulatorDevice link;
        Parameters input;
        input.integer(LIBRVK_PARAM_FN_OPERATION_TYPE, LIBRVK_FNOP_REGISTRATION);
        if (c.ffd)
            input.integer(1209, static_cast<std::uint32_t>(c.ffd));
        ASSERT_EQ(runOperation(link.device(), input), 0) << c.name;
        const std::string registration = link.emulator().control("registration");
        EXPECT_NE(registration.find(c.added), std::string::npos) << c.name << ": " << registration;
        EXPECT_EQ(registration.find(c.absent), std::string::npos) << c.name << ": " << registration;
    }
}
