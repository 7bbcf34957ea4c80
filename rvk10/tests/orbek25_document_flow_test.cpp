// What the protocol 2.x receipts, shifts, reports and cash documents do around their own
// commands: the items put aside printed before and after them (and dropped when they fail),
// the cashier's tags, the receipt's tax sums kept past its close, marking codes of positions,
// correction receipts' tags, and documents reprinted from the journal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "fiscal_printer/settings.h"
#include "librvk10_constants.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "p2x_bench.h"
#include "services/journal.h"
#include "utils/array_property.h"
#include "utils/property.h"

using Rvk10::Utils::Properties;
using P2x::Bytes;
using P2x::DeviceBench;
using P2x::errorOf;
using P2x::hex;
using P2x::Outputs;
using P2x::Params;

namespace {

// A receipt of 48 characters, an open shift, a sale of 30.00 open with 10.00 unpaid.
void openSaleRegister(DeviceBench &bench, const char *receiptType = "01")
{
    // Numbers come as decimal digits, two to a byte: 48h is 48 characters.
    bench.on("91 18 00 00", {"55 00 48 03 84"});
    bench.on("91 12 00 00", {"55 00 01"});
    // The third byte after 55h is the receipt's type: 01 for the sale, 07 for the correction
    // receipts below, 00 once no receipt is open. The pointer is valid only until the end of this
    // statement, so the text must be parsed before the call returns.
    bench.on("91 13 00 00", {(std::string("55 00 00 ") + receiptType + " 00 07 00 00 01 23").c_str()});
    // Two sums of five bytes each in kopecks: 00 00 00 30 00 is 30.00 in total, 00 00 00 10 00 is
    // the 10.00 still unpaid.
    bench.on("91 14 00 00", {"55 00 00 00 00 30 00 00 00 00 10 00"});
    bench.on("45", {"55 01 00"});
    bench.on("91 36 00 00", {"55 6C"});
    bench.on("91 3B 00 00", {"55 00 04"});
    // The receipt's tax sums: 2.50 under the register's tax number 1 (18 % and 20 %).
    bench.on("91 3D 01 00", {"55 00 00 00 00 02 50"});
    for (const char *tax : {"91 3D 02 00", "91 3D 03 00", "91 3D 04 00", "91 3D 05 00", "91 3D 06 00"})
        bench.on(tax, {"55 00 00 00 00 00 00"});
}

// The register's answers to `command` from now on, in turn (the last repeated).
void answerNow(DeviceBench &bench, const char *command, std::vector<const char *> replies)
{
    // The scripted register reads the same answers, so they change only under the bench's lock.
    std::lock_guard<std::mutex> guard(bench.mutex);
    std::vector<Bytes> &answers = bench.answers[hex(command)];
    // Earlier replies are dropped, so the very next read gets the first of the new ones even if
    // the old list was not used up. A command with no answers yet gets an entry here.
    answers.clear();
    for (const char *reply : replies)
        answers.push_back(hex(reply));
}

// A text put before (pre) or after (post) the next document.
void putAside(DeviceBench &bench, int defer, const wchar_t *text)
{
    Params params;
    params.integer(LIBRVK_PARAM_DEFER, static_cast<std::uint32_t>(defer)).text(LIBRVK_PARAM_TEXT, text);
    Outputs output;
    // With a defer value the text is only kept by the device; its 4Ch command is sent when a
    // document takes it along.
    bench.device->printText(params.list, output, {});
}

// Position of the first equal command, or -1 when it was not sent. Because -1 is less than any
// real position, a comparison of order alone does not prove that the left one was sent.
std::ptrdiff_t indexOf(const std::vector<Bytes> &commands, const Bytes &command)
{
    const auto found = std::find(commands.begin(), commands.end(), command);
    return found == commands.end() ? -1 : found - commands.begin();
}

using Method = void (Rvk10::FiscalPrinter::Orbek::OrbekFiscalPrinter::*)(const Properties &, Properties &, const Properties &);

// A document method with its input, run once accepted and once refused. The refusal is scripted
// only in the second run.
struct AroundCase {
    const char *name;
    Method method;
    std::vector<std::pair<int, std::uint32_t>> inputs;
    const char *document;  // the document's own command
    const char *refusal;   // its answer in the failing run
};

}

TEST(Orbek25DocumentFlow, ItemsPutAsideGoAroundTheDocumentAndAreDroppedWhenItFails)
{
    // A sum of 5 goes out as 00 00 00 05 00, which is 500 kopecks in five bytes of decimal digits.
    // The refusal code 67h comes back as the driver's paper error.
    const AroundCase cases[] = {
        {"X report", &Rvk10::FiscalPrinter::Orbek::OrbekFiscalPrinter::report, {{LIBRVK_PARAM_REPORT_TYPE, LIBRVK_RT_X}}, "67 01", "55 67"},
        {"cash income", &Rvk10::FiscalPrinter::Orbek::OrbekFiscalPrinter::cashIncome, {{LIBRVK_PARAM_SUM, 5}}, "49 00 00 00 00 05 00", "55 67"},
        {"cash outcome", &Rvk10::FiscalPrinter::Orbek::OrbekFiscalPrinter::cashOutcome, {{LIBRVK_PARAM_SUM, 5}}, "4F 00 00 00 00 05 00", "55 67"},
    };
    for (const AroundCase &c : cases) {
        // Both runs get a fresh bench, so items left over from one cannot reach the other.
        for (bool fails : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fails ? ", refused" : ""));
            DeviceBench bench;
            openSaleRegister(bench);
            bench.on("45", {"55 02 00"});
            if (fails)
                bench.on(c.document, {c.refusal});
            putAside(bench, LIBRVK_DEFER_PRE, L"PRE");
            putAside(bench, LIBRVK_DEFER_POST, L"POST");
            Params params;
            for (const auto &input : c.inputs)
                params.integer(input.first, input.second);
            Outputs output;
            // A smart pointer has no member pointer operator of its own, hence get(), and the
            // outer parentheses are needed because a call binds tighter than that operator.
            EXPECT_EQ(fails ? LIBRVK_ERROR_NO_PAPER : 0, errorOf([&] { (bench.device.get()->*c.method)(params.list, output, {}); }));
            const std::vector<Bytes> commands = bench.commands();
            // 4Ch prints a line; 50 52 45 is PRE and 50 4F 53 54 is POST.
            const auto pre = indexOf(commands, hex("4C 50 52 45"));
            const auto document = indexOf(commands, hex(c.document));
            const auto post = indexOf(commands, hex("4C 50 4F 53 54"));
            // A missing text has position -1, which would pass the comparison below, so its
            // presence is settled first.
            ASSERT_GE(pre, 0);
            EXPECT_LT(pre, document);
            // The text before the document is already on paper when the refusal arrives; only the
            // text after it can still be held back.
            if (fails)
                EXPECT_EQ(-1, post);
            else
                EXPECT_LT(document, post);
            // Both lists must be empty after a failure as well, or their items would be printed
            // around the next document.
            EXPECT_EQ(0u, bench.device->preItemCount());
            EXPECT_EQ(0u, bench.device->postItemCount());
        }
    }
}

TEST(Orbek25DocumentFlow, AReportWritesTheCashiersTagsWhateverItsType)
{
    DeviceBench bench;
    Params params;
    // Type 99 is no report, and the tags are given in the order opposite to the one expected on
    // the wire.
    params.integer(LIBRVK_PARAM_REPORT_TYPE, 99).text(1203, L"123456789012").text(1021, L"A");
    Outputs output;
    EXPECT_EQ(LIBRVK_ERROR_NOT_SUPPORTED, errorOf([&] { bench.device->report(params.list, output, {}); }));
    // After E8 01 01 00 come the tag and the length, low byte first: FD 03 is 03FDh = 1021 with
    // length 1, B3 04 is 04B3h = 1203 with length 12. Both are written before the report's type is
    // refused.
    const std::vector<Bytes> expected{hex("E8 01 01 00 FD 03 01 00 41"), hex("E8 01 01 00 B3 04 0C 00 31 32 33 34 35 36 37 38 39 30 31 32")};
    EXPECT_EQ(expected, bench.commands()) << "1021 first, then 1203";
}

TEST(Orbek25DocumentFlow, AClosedReceiptKeepsItsTaxSumsAndPrintsWhatFollowsIt)
{
    DeviceBench bench;
    openSaleRegister(bench);
    bench.on("3F", {"44 05 03 24 03 15 10 20 30 4D 00 00 00 00 39 00 00 01 00 00 00 00 00 00 00 01 23 45"});
    bench.on("91 34 00 00", {"55 00 00 00 00 01 23"});
    // Only something put after the document brings the cliche command 6Ch at the end; the last
    // test in this file closes without it and ends with 4Ah.
    putAside(bench, LIBRVK_DEFER_POST, L"POST");
    Params close;
    Outputs output;
    ASSERT_EQ(0, errorOf([&] { bench.device->closeReceipt(close.list, output, {}); }));
    const std::vector<Bytes> commands = bench.commands();
    // 4Ah closes the receipt, so the kept text must come later than it.
    EXPECT_LT(indexOf(commands, hex("4A 00 01 00 00 00 00 00")), indexOf(commands, hex("4C 50 4F 53 54")));
    EXPECT_EQ(hex("6C"), commands.back()) << "the cliche after the footer";

    // The register now reports type 00 and the next number, 0124, so no receipt is open and the
    // sums queried below belong to the one just closed.
    answerNow(bench, "91 13 00 00", {"55 00 00 00 00 07 00 00 01 24"});
    // 18 % and 20 % share the register's tax number 1, so both return its 2.50, while 10 % falls
    // on a tax with a zero sum.
    for (int tax : {LIBRVK_TAX_VAT18, LIBRVK_TAX_VAT20, LIBRVK_TAX_VAT10}) {
        SCOPED_TRACE(tax);
        Params query;
        query.integer(LIBRVK_PARAM_DATA_TYPE, LIBRVK_DT_RECEIPT_TAX_SUM).integer(LIBRVK_PARAM_TAX_TYPE, static_cast<std::uint32_t>(tax));
        Outputs sum;
        bench.device->queryDeviceData(query.list, sum, {});
        EXPECT_DOUBLE_EQ(tax == LIBRVK_TAX_VAT10 ? 0.0 : 2.5, sum.getLast(LIBRVK_PARAM_SUM)->asDouble());
    }
}

TEST(Orbek25DocumentFlow, ACancelledReceiptDropsWhatWasPutAsideAndEndsWithTheCliche)
{
    for (bool footer : {false, true}) {
        SCOPED_TRACE(footer);
        DeviceBench bench;
        openSaleRegister(bench);
        // This text waits for a document that never comes; the cancellation has to drop it, not
        // print it.
        putAside(bench, LIBRVK_DEFER_PRE, L"PRE");
        if (footer)
            putAside(bench, LIBRVK_DEFER_POST, L"POST");
        Outputs output;
        bench.device->cancelReceipt({}, output, {});
        // 59h cancels the receipt and is the last command when nothing was put after it. With a
        // text put after, 6Ch ends the sequence.
        EXPECT_EQ(footer ? hex("6C") : hex("59"), bench.commands().back());
        EXPECT_EQ(-1, indexOf(bench.commands(), hex("4C 50 52 45")));
        EXPECT_EQ(0u, bench.device->preItemCount());
    }
}

// One marking code given with a position. A null command means that the position is refused, and
// error then holds the reason.
struct MarkingCase {
    const char *name;
    int type;  // -1: not given
    bool with1162;
    const char *sent;  // EFh command; null: none
    int error;
};

TEST(Orbek25DocumentFlow, APositionsMarkingCodeBecomesItsTag1162)
{
    // The type goes into the high half of the third byte: type 1 gives 10h, type 2 gives 20h, and
    // no type gives 00h. The code's own bytes, 30 31, follow unchanged. A ready tag 1162 beside a
    // marking code is a conflict, as both would fill the same tag.
    const MarkingCase cases[] = {
        {"no type", -1, false, "EF 08 00 30 31", 0},
        {"EGAIS 2.0", 1, false, "EF 08 10 30 31", 0},
        {"EGAIS 3.0", 2, false, "EF 08 20 30 31", 0},
        {"type 3", 3, false, nullptr, LIBRVK_ERROR_INVALID_MARKING_CODE_TYPE},
        {"with tag 1162 too", -1, true, nullptr, LIBRVK_ERROR_MARKING_CODE_CONFLICT},
    };
    for (const MarkingCase &c : cases) {
        SCOPED_TRACE(c.name);
        DeviceBench bench;
        openSaleRegister(bench);
        // After 55 00 the register returns the finished value of the tag, here 00 05 30 31.
        bench.on("EF 08 00 30 31", {"55 00 00 05 30 31"});
        bench.on("EF 08 10 30 31", {"55 00 00 05 30 31"});
        bench.on("EF 08 20 30 31", {"55 00 00 05 30 31"});
        Params input;
        input.text(LIBRVK_PARAM_COMMODITY_NAME, L"AB").text(LIBRVK_PARAM_PRICE, L"1").text(LIBRVK_PARAM_QUANTITY, L"1");
        input.integer(LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_NO);
        input.list.push_back(new Rvk10::Utils::ArrayProperty(LIBRVK_PARAM_MARKING_CODE, Rvk10::Utils::CmdBuf(hex("30 31"))));
        if (c.type >= 0)
            input.integer(LIBRVK_PARAM_MARKING_CODE_TYPE, static_cast<std::uint32_t>(c.type));
        if (c.with1162)
            input.list.push_back(new Rvk10::Utils::ArrayProperty(1162, Rvk10::Utils::CmdBuf(hex("00 05"))));
        Outputs output;
        EXPECT_EQ(c.error, errorOf([&] { bench.device->registration(input.list, output, {}); }));
        const std::vector<Bytes> commands = bench.commands();
        // The type and the conflict are checked first, so a refused position leaves nothing half
        // sent to the register.
        if (!c.sent) {
            EXPECT_TRUE(commands.empty()) << "refused before anything is sent";
            continue;
        }
        const auto marking = indexOf(commands, hex(c.sent));
        ASSERT_GE(marking, 0);
        // EBh registers the position. It must come last, as the marking code is sent ahead for the
        // position that follows.
        EXPECT_EQ(0xEB, commands.back()[0]) << "the position follows its code";
        ASSERT_TRUE(output.isExists(1162));
        // The output holds the value built by the register, with the prefix 00 05, not the two
        // bytes that were passed in.
        EXPECT_EQ(hex("00 05 30 31"), output.getLast(1162)->asArray().buffer());
    }
}

TEST(Orbek25DocumentFlow, APositionsTagsGoBeforeItAndItsExciseAsKopecks)
{
    DeviceBench bench;
    openSaleRegister(bench);
    Params input;
    input.text(LIBRVK_PARAM_COMMODITY_NAME, L"AB").text(LIBRVK_PARAM_PRICE, L"1").text(LIBRVK_PARAM_QUANTITY, L"1");
    // The excise of 2.5 becomes 250 kopecks, which fits one byte, FAh.
    input.integer(LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_NO).integer(1212, 1).integer(1214, 4).integer(1222, 0).text(1229, L"2.5");
    input.text(1191, L"X");
    Outputs output;
    ASSERT_EQ(0, errorOf([&] { bench.device->registration(input.list, output, {}); }));
    std::vector<Bytes> tags;
    for (const Bytes &command : bench.commands())
        if (command[0] == 0xE8)
            tags.push_back(command);
    // CD 04 is 04CDh = 1229 and A7 04 is 04A7h = 1191; the value 58h is the letter X.
    const std::vector<Bytes> expected{hex("E8 01 01 00 CD 04 01 00 FA"), hex("E8 01 01 00 A7 04 01 00 58")};
    EXPECT_EQ(expected, tags) << "1212, 1214 and an agent sign of 0 are not tags here";

    DeviceBench limit;
    openSaleRegister(limit);
    Params excessive;
    excessive.text(LIBRVK_PARAM_COMMODITY_NAME, L"AB").text(LIBRVK_PARAM_PRICE, L"1").text(LIBRVK_PARAM_QUANTITY, L"1");
    // 42949672.96 is 4294967296 kopecks, exactly 2 to the power 32 and so one more than four bytes
    // can hold. It is refused before the first command.
    excessive.integer(LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_NO).text(1229, L"42949672.96");
    EXPECT_EQ(LIBRVK_ERROR_INVALID_EXCISE_SUM, errorOf([&] { limit.device->registration(excessive.list, output, {}); }));
    EXPECT_TRUE(limit.commands().empty());
}

TEST(Orbek25DocumentFlow, ACorrectionReceiptTakesItsTaxesAndEmptyTotalAsTags)
{
    DeviceBench bench;
    openSaleRegister(bench, "07");
    Params tax;
    tax.integer(LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_VAT20).text(LIBRVK_PARAM_TAX_SUM, L"1.5");
    Outputs output;
    bench.device->receiptTax(tax.list, output, {});
    // The 20 % tax goes into tag 1102, which is 044Eh and is sent as 4E 04. Its sum takes four
    // bytes, low byte first: 1.5 is 150 kopecks, 96h.
    EXPECT_EQ(hex("E8 01 01 00 4E 04 04 00 96 00 00 00"), bench.commands().back()) << "tag 1102, 150 kopecks";
    Params wrong;
    // A tax type that has no tag is refused instead of being sent under a neighbouring one.
    wrong.integer(LIBRVK_PARAM_TAX_TYPE, 9).text(LIBRVK_PARAM_TAX_SUM, L"1");
    EXPECT_EQ(LIBRVK_ERROR_INVALID_TAX_TYPE, errorOf([&] { bench.device->receiptTax(wrong.list, output, {}); }));

    DeviceBench empty;
    openSaleRegister(empty, "07");
    // The first read shows a receipt with no sum, which makes the total register a position of its
    // own; later reads see the 10.00 it added.
    answerNow(empty, "91 14 00 00", {"55 00 00 00 00 00 00 00 00 00 00 00", "55 00 00 00 00 10 00 00 00 00 10 00"});
    Params total;
    total.text(LIBRVK_PARAM_SUM, L"10");
    ASSERT_EQ(0, errorOf([&] { empty.device->receiptTotal(total.list, output, {}); }));
    const std::vector<Bytes> commands = empty.commands();
    const auto position = std::find_if(commands.begin(), commands.end(), [](const Bytes &c) { return c[0] == 0xEB; });
    ASSERT_NE(commands.end(), position) << "one position for the whole total";
    // Bytes 14 to 20 of the command are the position's sum: seven bytes of decimal digits, 1000
    // kopecks for the total of 10.
    EXPECT_EQ(hex("00 00 00 00 00 10 00"), Bytes(position->begin() + 14, position->begin() + 21));
    EXPECT_EQ(hex("E8 01 01 00 50 04 04 00 00 00 00 00"), commands.back()) << "tag 1104 of zero";
}

namespace {

// Gives the journal test its own suite name; the settings and the journal come from the base
// class.
class Orbek25Reprint : public P2x::JournalTest {};

}

TEST_F(Orbek25Reprint, DocumentsOfTheJournalArePrintedAgainWithTheClicheAfterThem)
{
    {
        // The block lets go of this journal handle before the device is built on the same
        // settings.
        const auto journal = this->journal();
        Rvk10::FiscalPrinter::Journal::IJournal::DocumentLine head;
        head.text = L"HEAD";
        Rvk10::FiscalPrinter::Journal::IJournal::DocumentLine big = head;
        big.text = L"BIG";
        big.height = 1;
        // Written as document 7 of shift 5; the two searches below count on these numbers, one to
        // find it and one to miss it.
        journal->writeDocumentLines(L"9999078900001234", 5, 7, {head, big}, 0);
    }
    DeviceBench bench(settings);
    bench.on("91 18 00 00", {"55 00 48 03 84"});
    // The ASCII digits 9999078900001234, the same number under which the lines were written to the
    // journal.
    bench.on("A4 31", {"55 00 39 39 39 39 30 37 38 39 30 30 30 30 31 32 33 34"});
    Params params;
    params.integer(LIBRVK_PARAM_REPORT_TYPE, LIBRVK_RT_JOURNAL_DOCUMENT_BY_NUMBERS).integer(LIBRVK_PARAM_DOCUMENT_NUMBER, 7);
    params.integer(LIBRVK_PARAM_DOCUMENT_NUMBER_END, 7);
    Outputs output;
    bench.device->report(params.list, output, {});
    std::vector<Bytes> printed;
    // Keeps the printing commands only: 4Ch for a plain line, 87h for the line with a height of
    // its own, 6Ch for the cliche.
    for (const Bytes &command : bench.commands())
        if (command[0] == 0x4C || command[0] == 0x87 || command[0] == 0x6C)
            printed.push_back(command);
    const std::vector<Bytes> expected{hex("4C 48 45 41 44"), hex("87 00 01 00 01 00 00 01 01 00 00 00 42 49 47"), hex("6C")};
    EXPECT_EQ(expected, printed);

    Params none;
    // Shifts 6 to 9 leave out shift 5, the only one written, and an empty search is an error, not
    // an empty printout.
    none.integer(LIBRVK_PARAM_REPORT_TYPE, LIBRVK_RT_JOURNAL_DOCUMENT_BY_SHIFTS).integer(LIBRVK_PARAM_SHIFT_NUMBER, 6);
    none.integer(LIBRVK_PARAM_SHIFT_NUMBER_END, 9);
    EXPECT_EQ(LIBRVK_ERROR_NO_DOCUMENTS_FOUND_IN_JOURNAL, errorOf([&] { bench.device->report(none.list, output, {}); }));
}

TEST(Orbek25DocumentFlow, ARegisterWithoutTaxSumsStillClosesItsReceipt)
{
    DeviceBench bench;
    openSaleRegister(bench);
    bench.on("3F", {"44 05 03 24 03 15 10 20 30 4D 00 00 00 00 39 00 00 01 00 00 00 00 00 00 00 01 23 45"});
    bench.on("91 34 00 00", {"55 00 00 00 00 01 23"});
    // 6Ch means that the register does not support the read, so the close goes on without any sums
    // to keep.
    for (const char *tax : {"91 3D 01 00", "91 3D 02 00", "91 3D 03 00", "91 3D 04 00", "91 3D 05 00", "91 3D 06 00"})
        answerNow(bench, tax, {"55 6C"});
    Params close;
    Outputs output;
    ASSERT_EQ(0, errorOf([&] { bench.device->closeReceipt(close.list, output, {}); }));
    EXPECT_EQ(hex("4A 00 01 00 00 00 00 00"), bench.commands().back());
    // 93h is a different failure. One tax read that answers with it is enough to stop the close
    // and raise the error.
    answerNow(bench, "91 3D 01 00", {"55 93"});
    EXPECT_EQ(LIBRVK_ERROR_INVALID_FIELD_NUMBER, errorOf([&] { bench.device->closeReceipt(close.list, output, {}); }))
        << "other failures of the read still stop the close";
}
