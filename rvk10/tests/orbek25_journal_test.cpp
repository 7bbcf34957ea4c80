// Whether the last document of the protocol 2.x device was closed and printed, told from the
// document number kept in its cache file; against a scripted register and the emulator.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "librvk10_constants.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "p2x_bench.h"
#include "p2x_emulator.h"

using P2x::DeviceBench;
using P2x::Outputs;

namespace {

// A cache folder of the test's own.
class Orbek25Journal : public testing::Test {
protected:
    // Runs before every test, so no test finds a number kept by another one.
    void SetUp() override
    {
        // mkdtemp overwrites the six X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/p2x-journal-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        m_home = pattern;
        // Points the driver's home at the new folder, which is where its cache file then goes.
        setenv("RVK10_HOME", m_home.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(m_home); }

    // CLOSED and PRINTED as text.
    template <class D>
    static std::string checked(D &device)
    {
        Outputs output;
        device.checkDocumentClosed(Rvk10::Utils::Properties(), output, {});
        return std::string(output.getLast(LIBRVK_PARAM_DOCUMENT_CLOSED)->asBool() ? "closed" : "open") + "," +
               (output.getLast(LIBRVK_PARAM_DOCUMENT_PRINTED)->asBool() ? "printed" : "not printed");
    }

private:
    std::string m_home;
};

// A status block of a fiscal register (byte 8 bit 0) or of a non-fiscal one.
const char *status(bool fiscal)
{
    // The two blocks differ in 4D against 4C, that is in bit 0. The byte is number 8 when counted
    // from zero after the leading 44.
    return fiscal ? "44 00 01 26 12 18 10 00 00 4D 00 00 00 00 45 00 00 01 00" : "44 00 01 26 12 18 10 00 00 4C 00 00 00 00 45 00 00 01 00";
}

struct CheckCase {
    const char *name;
    bool fiscal;
    std::vector<const char *> numbers;  // the number register's answers: when kept, when checked
    const char *printState;             // register 59
    bool cache;
    const char *expected;
};

// cacheDocumentNumber keeps a number and checkDocumentClosed compares it with a fresh one: 5 and
// then 6 means closed, 5 twice means still open. Whether it was printed comes from register 59,
// where 10 means printing is pending. If that register is missing (55 6C), a closed document
// counts as printed.
TEST_F(Orbek25Journal, TheDocumentIsClosedWhenTheNumberMovedOn)
{
    const CheckCase cases[] = {
        {"nothing kept", true, {"55 00 00 00 00 00 05"}, "55 00 00", false, "open,not printed"},
        {"moved on and printed", true, {"55 00 00 00 00 00 05", "55 00 00 00 00 00 06"}, "55 00 00", true, "closed,printed"},
        {"moved on, printing pending", true, {"55 00 00 00 00 00 05", "55 00 00 00 00 00 06"}, "55 00 10", true, "closed,not printed"},
        {"moved on, no print state", true, {"55 00 00 00 00 00 05", "55 00 00 00 00 00 06"}, "55 6C", true, "closed,printed"},
        {"not moved", true, {"55 00 00 00 00 00 05"}, "55 00 00", true, "open,not printed"},
        {"a non-fiscal register's own number", false, {"55 00 00 01 00 00 00 00 07 00 00", "55 00 00 01 00 00 00 00 08 00 00"}, "55 00 00",
         true, "closed,printed"},
    };
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(c.name);
        DeviceBench bench;
        bench.on("3F", {status(c.fiscal)});
        // A fiscal register is asked for its number in register 52 (34h), a non-fiscal one in
        // register 19 (13h).
        bench.on(c.fiscal ? "91 34 00 00" : "91 13 00 00", c.numbers);
        bench.on("91 3B 00 00", {c.printState});
        // SetUp runs once for the whole table, so the folder is emptied here; otherwise a case
        // would see the number kept by the case before it.
        std::filesystem::remove_all(std::string(std::getenv("RVK10_HOME")));
        std::filesystem::create_directories(std::string(std::getenv("RVK10_HOME")));
        if (c.cache)
            bench.device->cacheDocumentNumber();
        EXPECT_EQ(c.expected, checked(*bench.device));
    }
}

TEST_F(Orbek25Journal, AFailedReadKeepsNothing)
{
    DeviceBench bench;
    // The first status read fails and the later ones succeed. Caching must then write nothing, so
    // the check finds no number to compare and reports the document as open.
    bench.on("3F", {"55 6C", status(true)});
    bench.on("91 34 00 00", {"55 00 00 00 00 00 09"});
    bench.device->cacheDocumentNumber();
    EXPECT_EQ("open,not printed", checked(*bench.device));
}

TEST_F(Orbek25Journal, AShiftOpeningOnTheEmulatorIsClosedAndPrinted)
{
    P2x::OnEmulator<> on;
    // The number has to be kept before the shift is opened, since the check looks for a change
    // from it.
    on.device->cacheDocumentNumber();
    EXPECT_EQ("open,not printed", checked(*on.device));
    Outputs output;
    on.device->openShift(Rvk10::Utils::Properties(), output, {});
    EXPECT_EQ("closed,printed", checked(*on.device));
}

}
