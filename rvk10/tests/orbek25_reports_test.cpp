// Shifts, reports and cash documents of the protocol 2.x device against a scripted register:
// the commands each report sends, how the wait for its end judges the register's modes and
// printer flags, how a finished report is judged from the register's record of it, and the
// packed-decimal sums of the cash documents.
#include <gtest/gtest.h>
#include <algorithm>

#include "librvk10_constants.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "p2x_bench.h"
#include "utils/property.h"

using P2x::Bytes;
using P2x::errorOf;
using P2x::hex;
using P2x::Outputs;
using P2x::Params;
using Bench = P2x::DeviceBench;

namespace {

// Compares whole commands, so a longer command with the same beginning does not count. The
// position in the log is not checked.
bool sent(Bench &bench, const char *command)
{
    const auto commands = bench.commands();
    return std::find(commands.begin(), commands.end(), hex(command)) != commands.end();
}


// Returns the driver error the report raised, or 0 if it raised none. The outputs are dropped.
int runReport(Bench &bench, Params &input)
{
    Outputs out;
    return errorOf([&] { bench.device->report(input.list, out, Rvk10::Utils::Properties()); });
}

}

// Mode answers are those of the mode query in turn: the first is read by the mode change
// before the command, the rest by the wait for the report's end (the last one repeats).
TEST(Orbek25Reports, ReportCommandsAndTheirWaits)
{
    struct Case {
        const char *name;
        int type;
        std::vector<const char *> modes;
        const char *command;
        int error;
    };
    // In a mode answer the second byte holds the submode in its high digit and the mode in its low
    // one: 22 is submode 2 of mode 2, still printing, and 02 is submode 0, where the wait ends.
    // The third byte holds the printer flags. They are judged only in submode 0: 1C includes the
    // overheat flag 10, but the mechanical fault is tested earlier and wins.
    const Case cases[] = {
        {"X report ends in mode 2", LIBRVK_RT_X, {"55 00 00", "55 22 00", "55 02 00"}, "67 01", 0},
        {"X report stops in another mode", LIBRVK_RT_X, {"55 00 00", "55 22 00", "55 01 00"}, "67 01",
         LIBRVK_ERROR_REPORT_INTERRUPTED},
        {"X report still printing when the time is up", LIBRVK_RT_X, {"55 00 00", "55 22 00"}, "67 01",
         LIBRVK_ERROR_REPORT_INTERRUPTED},
        {"no paper in submode 0", LIBRVK_RT_X, {"55 00 00", "55 02 01"}, "67 01", LIBRVK_ERROR_NO_PAPER},
        {"printer flags tested in order", LIBRVK_RT_X, {"55 00 00", "55 02 1C"}, "67 01",
         LIBRVK_ERROR_MECHANICAL_FAULT},
        {"overheat", LIBRVK_RT_X, {"55 00 00", "55 02 10"}, "67 01", LIBRVK_ERROR_PRINTER_OVERHEAT},
        {"flags ignored outside submode 0", LIBRVK_RT_X, {"55 00 00", "55 22 01", "55 02 00"}, "67 01", 0},
        {"registrations in mode 6", LIBRVK_RT_FN_REGISTRATIONS, {"55 00 00", "55 26 00", "55 06 00"}, "A8", 0},
        {"discounts", LIBRVK_RT_DISCOUNTS, {"55 00 00", "55 02 00"}, "67 16", 0},
        {"register demo after a mode reset", LIBRVK_RT_KKT_DEMO, {"55 27 00", "55 00 00"}, "82 01 00 00", 0},
        {"OFD test", LIBRVK_RT_OFD_TEST, {"55 22 00", "55 00 00"}, "82 01 06 00", 0},
        {"last document returns to the mode before", LIBRVK_RT_LAST_DOCUMENT, {"55 01 00", "55 22 00", "55 01 00"},
         "95", 0},
        {"last document ends elsewhere", LIBRVK_RT_LAST_DOCUMENT, {"55 01 00", "55 22 00", "55 02 00"}, "95",
         LIBRVK_ERROR_REPORT_INTERRUPTED},
        {"service start reads the line width after", LIBRVK_RT_START_SERVICE, {"55 00 00"}, "67 08", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        bench.on("45", c.modes);
        // Scripted for all cases, though it serves the service start, which reads this register
        // once its command is done.
        bench.on("91 18 00 00", {"55 00 48 05 76"});
        Params input;
        input.integer(LIBRVK_PARAM_REPORT_TYPE, c.type);
        EXPECT_EQ(c.error, runReport(bench, input));
        // Checked for the failing cases too: their errors must come from the wait, after the
        // command has gone out.
        EXPECT_TRUE(sent(bench, c.command));
    }
}

TEST(Orbek25Reports, ModeChangeBeforeTheReport)
{
    Bench bench;
    // Two answers are enough: mode 1, read before the change, and mode 2, read by the wait. The
    // change itself is not confirmed by another query.
    bench.on("45", {"55 01 00", "55 02 00"});
    Params input;
    input.integer(LIBRVK_PARAM_REPORT_TYPE, LIBRVK_RT_X);
    ASSERT_EQ(0, runReport(bench, input));
    // The register is in mode 1 and the report needs mode 2, so the device first leaves the mode
    // (48), then enters the new one (56 02), and only then sends the report. The closing 45 is the
    // wait.
    const std::vector<Bytes> expected = {hex("45"), hex("48"), hex("56 02 00 00 00 30"), hex("67 01"), hex("45")};
    EXPECT_EQ(expected, bench.commands());
}

TEST(Orbek25Reports, DocumentByNumberAndMissingOrUnknownParameters)
{
    {
        Bench bench;
        // The register is already in the report's mode, so one repeated answer serves both the
        // check before the command and the end of the wait.
        bench.on("45", {"55 06 00"});
        Params input;
        input.integer(LIBRVK_PARAM_REPORT_TYPE, LIBRVK_RT_FN_DOC_BY_NUMBER).integer(LIBRVK_PARAM_DOCUMENT_NUMBER, 1234567);
        EXPECT_EQ(0, runReport(bench, input));
        // The number is sent as packed decimal in four bytes, two digits to a byte and padded on
        // the left: 1234567 becomes 01 23 45 67.
        EXPECT_TRUE(sent(bench, "AB 00 01 23 45 67"));
    }
    struct Case {
        const char *name;
        // The first element is the report type; the others are ids of further parameters, each
        // given the value 1. An empty list leaves out even the type.
        std::vector<int> parameters;
        int error;
    };
    const Case cases[] = {
        {"no type", {}, LIBRVK_ERROR_NO_REQUIRED_PARAM},
        {"document by number without a number", {LIBRVK_RT_FN_DOC_BY_NUMBER}, LIBRVK_ERROR_NO_REQUIRED_PARAM},
        {"journal range without its end", {LIBRVK_RT_JOURNAL_DOCUMENT_BY_NUMBERS, LIBRVK_PARAM_DOCUMENT_NUMBER},
         LIBRVK_ERROR_NO_REQUIRED_PARAM},
        {"shift range without its start", {LIBRVK_RT_JOURNAL_DOCUMENT_BY_SHIFTS, LIBRVK_PARAM_SHIFT_NUMBER_END},
         LIBRVK_ERROR_NO_REQUIRED_PARAM},
        {"close-shift reports", {LIBRVK_RT_CLOSE_SHIFT_REPORTS}, LIBRVK_ERROR_NOT_SUPPORTED},
        {"cliche pictures", {LIBRVK_RT_CLICHE_PICTURES}, LIBRVK_ERROR_NOT_SUPPORTED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        Params input;
        if (!c.parameters.empty())
            input.integer(LIBRVK_PARAM_REPORT_TYPE, c.parameters[0]);
        for (std::size_t i = 1; i < c.parameters.size(); ++i)
            input.integer(c.parameters[i], 1);
        EXPECT_EQ(c.error, runReport(bench, input));
        // Parameters are checked before the mode is read, so a refused report leaves the register
        // in the mode it was in.
        EXPECT_TRUE(bench.commands().empty());
    }
}

// The shift-closing report: its waits' errors are judged from register 55 (the register's
// record of its last report) and register 59 (a document waiting to be printed further).
TEST(Orbek25Reports, ShiftClosingJudgedFromTheRegistersRecord)
{
    struct Case {
        const char *name;
        std::vector<const char *> modes;
        const char *lastReport;    // register 55
        const char *printState;    // register 59
        int error;
    };
    // Register 55 answers with the command of the last report and, in its last byte, the result.
    // For 5A with 00 an error of the wait is dropped; for 5A with 3D it is kept. If another
    // command (67) is recorded, register 59 decides: 00 means nothing is left to print, while 20
    // makes the device continue printing, which fails here because the modes still answer "no
    // paper". The record is not used to raise an error when the wait raised none.
    const Case cases[] = {
        {"finished", {"55 00 00", "55 23 00", "55 03 00"}, "55 00 00 5A 55 00", "55 00 00", 0},
        {"no paper, recorded as failed", {"55 00 00", "55 03 01"}, "55 00 00 5A 55 3D", "55 00 00",
         LIBRVK_ERROR_NO_PAPER},
        {"no paper, recorded as finished", {"55 00 00", "55 03 01"}, "55 00 00 5A 55 00", "55 00 00", 0},
        {"no paper, another report recorded, nothing to print", {"55 00 00", "55 03 01"}, "55 00 00 67 55 00",
         "55 00 00", 0},
        {"no paper, printing continued and failing", {"55 00 00", "55 03 01"}, "55 00 00 67 55 00", "55 00 20",
         LIBRVK_ERROR_NO_PAPER},
        {"wait interrupted, the third wait's outcome ignored", {"55 00 00", "55 23 00", "55 01 00"},
         "55 00 00 5A 55 00", "55 00 00", 0},
        {"no wait error: a recorded failure stays quiet", {"55 00 00", "55 03 00"}, "55 00 00 5A 55 3D",
         "55 00 00", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        bench.on("45", c.modes);
        // The register number is the second byte of the query, in hexadecimal: 37 is 55 and 3B is
        // 59.
        bench.on("91 37 00 00", {c.lastReport});
        bench.on("91 3B 00 00", {c.printState});
        Params input;
        input.integer(LIBRVK_PARAM_REPORT_TYPE, LIBRVK_RT_CLOSE_SHIFT);
        EXPECT_EQ(c.error, runReport(bench, input));
        EXPECT_TRUE(sent(bench, "5A"));
        // The single element means one write per closing, in the failing cases too.
        EXPECT_EQ(std::vector<int>{1}, bench.device->journalWrites) << "the journal is written whatever the outcome";
    }
}

// A register that stops answering while a report is printing: its silent polls must not pass
// for the end mode 0 of the register reports.
TEST(Orbek25Reports, DeadLinkDuringTheWaitIsAnError)
{
    Bench bench;
    bench.on("45", {""});
    Params input;
    input.integer(LIBRVK_PARAM_REPORT_TYPE, LIBRVK_RT_KKT_INFO);
    EXPECT_EQ(LIBRVK_ERROR_NO_CONNECTION, runReport(bench, input));
    // The report command itself got through; it is the mode polls after it that stay silent.
    EXPECT_TRUE(sent(bench, "82 01 01 00"));
    {
        // The lock is held while the answers are replaced, because the bench shares them under
        // this mutex. Assigning the whole list removes the silent answer, so the next query sees
        // mode 1.
        std::lock_guard<std::mutex> guard(bench.mutex);
        bench.answers[hex("45")] = {hex("55 01 00")};
    }
    EXPECT_EQ(1, bench.device->getMode(-1)) << "the next command works";
}

TEST(Orbek25Reports, OpenShiftWaitsForMode1)
{
    Bench bench;
    // The mode change takes the first answer. The wait takes the other two: 71 is mode 1 but
    // submode 7, so it must go on until 01.
    bench.on("45", {"55 00 00", "55 71 00", "55 01 00"});
    bench.on("91 37 00 00", {"55 00 00 9A 55 00"});
    Outputs out;
    EXPECT_EQ(0, errorOf([&] { bench.device->openShift(Rvk10::Utils::Properties(), out, Rvk10::Utils::Properties()); }));
    // The document number is kept before the shift (the status read twice, refused here).
    const std::vector<Bytes> expected = {hex("3F"), hex("3F"), hex("45"), hex("48"), hex("56 01 00 00 00 30"), hex("9A 00"), hex("45"),
                                         hex("45"), hex("91 37 00 00")};
    // The full order matters: status, mode change, 9A 00, two polls, and then register 55, which
    // is read although the wait ended without an error.
    EXPECT_EQ(expected, bench.commands());
}

TEST(Orbek25Reports, CashDocumentSums)
{
    struct Case {
        const char *name;
        bool income;
        const wchar_t *sum;
        const char *shift;  // register 18
        const char *command;  // null: nothing may reach the register
        int error;
    };
    // The sum is sent in hundredths as ten packed decimal digits: 10.5 is 1050, so 00 00 00 10 50.
    // The limit is 4294967295 hundredths, the largest unsigned 32-bit value. One hundredth more is
    // refused, as is a negative sum, while zero is accepted.
    const Case cases[] = {
        {"income", true, L"10.5", "55 00 01", "49 00 00 00 00 10 50", 0},
        {"outcome", false, L"7", "55 00 01", "4F 00 00 00 00 07 00", 0},
        {"zero sum", true, L"0", "55 00 01", "49 00 00 00 00 00 00", 0},
        {"largest sum", true, L"42949672.95", "55 00 01", "49 00 42 94 96 72 95", 0},
        {"above the field", true, L"42949672.96", "55 00 01", nullptr, LIBRVK_ERROR_INVALID_SUM},
        {"negative", false, L"-1", "55 00 01", nullptr, LIBRVK_ERROR_INVALID_SUM},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        bench.on("45", {"55 01 00"});
        // Register 18 (12 in hexadecimal) ends with 01 for an open shift, so no shift is opened
        // before the cash document.
        bench.on("91 12 00 00", {c.shift});
        Params input;
        input.text(LIBRVK_PARAM_SUM, c.sum);
        Outputs out;
        const Rvk10::Utils::Properties user;
        EXPECT_EQ(c.error, errorOf([&] {
                      if (c.income)
                          bench.device->cashIncome(input.list, out, user);
                      else
                          bench.device->cashOutcome(input.list, out, user);
                  }));
        // For an accepted sum just the last command is compared, since queries of the shift and
        // mode come before it. A refused sum must not cause even those.
        if (c.command)
            EXPECT_EQ(hex(c.command), bench.commands().back());
        else
            EXPECT_TRUE(bench.commands().empty());
        EXPECT_FALSE(out.isExists(LIBRVK_PARAM_SHIFT_AUTO_OPENED));
    }
}

TEST(Orbek25Reports, CashIncomeOpensAClosedShift)
{
    Bench bench;
    // The last byte 00 reports a closed shift, which makes the cash income open one first.
    bench.on("91 12 00 00", {"55 00 00"});
    // Mode 0 is read before the change for the shift's opening; the repeated mode 1 then ends its
    // wait and serves the cash document after it.
    bench.on("45", {"55 00 00", "55 01 00"});
    bench.on("91 37 00 00", {"55 00 00 9A 55 00"});
    Params input;
    input.text(LIBRVK_PARAM_SUM, L"1");
    Outputs out;
    ASSERT_EQ(0, errorOf([&] { bench.device->cashIncome(input.list, out, Rvk10::Utils::Properties()); }));
    EXPECT_TRUE(sent(bench, "9A 00"));
    // The cash command must come after the opening of the shift, and it is still sent within the
    // same call.
    EXPECT_EQ(hex("49 00 00 00 00 01 00"), bench.commands().back());
    // This output is how the caller learns that a shift was opened on the way; with a shift
    // already open it must be absent.
    EXPECT_TRUE(out.isExists(LIBRVK_PARAM_SHIFT_AUTO_OPENED));
}
