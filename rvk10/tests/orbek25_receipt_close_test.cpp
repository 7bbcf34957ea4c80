// The end of a protocol 2.x receipt against a scripted register: the total and its discount,
// taxes, payments, and a close whose failure is told from a close whose answer was lost.
#include <gtest/gtest.h>

#include "librvk10_constants.h"
#include "p2x_bench.h"
#include "utils/property.h"

using Rvk10::Utils::Properties;
using P2x::Bytes;
using P2x::errorOf;
using P2x::hex;
using P2x::Outputs;
using P2x::Params;

namespace {

// A fiscal register with a sale of 30.00 open, 10.00 of it unpaid, its last document 123.
struct OpenSale : P2x::DeviceBench {
    OpenSale()
    {
        on("91 13 00 00", {"55 00 00 01 00 07 00 00 01 23"});
        on("91 14 00 00", {"55 00 00 00 00 30 00 00 00 00 10 00"});
        on("3F", {"44 05 03 24 03 15 10 20 30 4D 00 00 00 00 39 00 00 01 00 00 00 00 00 00 00 01 23 45"});
        on("91 34 00 00", {"55 00 00 00 00 01 23"});
        on("45", {"55 01 00"});
        // The receipt's tax sums by the register's tax number.
        for (const char *tax : {"91 3D 01 00", "91 3D 02 00", "91 3D 03 00", "91 3D 04 00", "91 3D 05 00", "91 3D 06 00"})
            on(tax, {"55 00 00 00 00 00 00"});
    }
    int call(void (Rvk10::FiscalPrinter::Orbek::OrbekFiscalPrinter::*method)(const Properties &, Properties &, const Properties &),
             Params &input, Outputs &out)
    {
        return errorOf([&] { (device.get()->*method)(input.list, out, Properties()); });
    }
};

using Printer = Rvk10::FiscalPrinter::Orbek::OrbekFiscalPrinter;

}

TEST(Orbek25ReceiptClose, TotalTaxAndPayment)
{
    struct Case {
        const char *name;
        void (Printer::*method)(const Properties &, Properties &, const Properties &);
        std::vector<std::pair<int, const wchar_t *>> input;
        const char *command;  // the last command sent; null: none beyond the reads
        int error;
    };
    const Case cases[] = {
        {"total equal to the sum", &Printer::receiptTotal, {{LIBRVK_PARAM_SUM, L"30"}}, nullptr, 0},
        {"total a kopeck below", &Printer::receiptTotal, {{LIBRVK_PARAM_SUM, L"29.99"}}, "43 00 00 01 00 00 00 00 00 01", 0},
        {"total above the sum", &Printer::receiptTotal, {{LIBRVK_PARAM_SUM, L"30.01"}}, nullptr,
         LIBRVK_ERROR_DISCOUNT_DENIED},
        {"total above the field", &Printer::receiptTotal, {{LIBRVK_PARAM_SUM, L"42949672.96"}}, nullptr,
         LIBRVK_ERROR_INVALID_SUM},
        {"no total", &Printer::receiptTotal, {}, nullptr, 0},
        {"receipt tax", &Printer::receiptTax, {{LIBRVK_PARAM_TAX_TYPE, L"7"}, {LIBRVK_PARAM_TAX_SUM, L"1.5"}},
         "B8 00 00 01 00 00 00 01 50", 0},
        {"tax sum above the field", &Printer::receiptTax,
         {{LIBRVK_PARAM_TAX_TYPE, L"7"}, {LIBRVK_PARAM_TAX_SUM, L"42949672.96"}}, nullptr, LIBRVK_ERROR_INVALID_TAX_SUM},
        {"card payment", &Printer::payment, {{LIBRVK_PARAM_PAYMENT_SUM, L"12.5"}, {LIBRVK_PARAM_PAYMENT_TYPE, L"1"}},
         "99 00 02 00 00 00 12 50", 0},
        {"payment type outside 0…9", &Printer::payment,
         {{LIBRVK_PARAM_PAYMENT_SUM, L"1"}, {LIBRVK_PARAM_PAYMENT_TYPE, L"10"}}, nullptr,
         LIBRVK_ERROR_INVALID_PAYMENT_TYPE},
        {"payment above the field", &Printer::payment,
         {{LIBRVK_PARAM_PAYMENT_SUM, L"42949672.96"}, {LIBRVK_PARAM_PAYMENT_TYPE, L"0"}}, nullptr,
         LIBRVK_ERROR_INVALID_SUM},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenSale bench;
        bench.on("99 00 02 00 00 00 12 50", {"55 00 00 00 00 00 00 00 00 00 02 50"});
        Params input;
        for (const auto &[id, value] : c.input)
            input.text(id, value);
        Outputs out;
        EXPECT_EQ(c.error, bench.call(c.method, input, out));
        const auto commands = bench.commands();
        const bool reads = commands.empty() || commands.back().at(0) == 0x91;
        if (c.command)
            EXPECT_EQ(hex(c.command), commands.back());
        else
            EXPECT_TRUE(reads);
    }
    OpenSale bench;
    bench.on("99 00 01 00 00 00 40 00", {"55 00 00 00 00 00 00 00 00 00 10 00"});
    Params input;
    input.text(LIBRVK_PARAM_PAYMENT_SUM, L"40").text(LIBRVK_PARAM_PAYMENT_TYPE, L"0");
    Outputs out;
    ASSERT_EQ(0, bench.call(&Printer::payment, input, out));
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(LIBRVK_PARAM_CHANGE, out.list().at(0)->id());
    EXPECT_DOUBLE_EQ(10.0, out.list().at(0)->asDouble());
    EXPECT_EQ(LIBRVK_PARAM_REMAINDER, out.list().at(1)->id());
}

// The close pays the unpaid rest first; a close refused in a way that may hide a closed
// document counts as done only when the document number moved on, and otherwise fails. Taken
// as done so, it answers LIBRVK_PARAM_DOCUMENT_CLOSED (the document made may be another
// host's); a close the register confirmed answers nothing.
TEST(Orbek25ReceiptClose, CloseAndItsFailures)
{
    const std::wstring foundClosed = std::to_wstring(LIBRVK_PARAM_DOCUMENT_CLOSED) + L"=true;";
    struct Case {
        const char *name;
        const char *closeAnswer;
        std::vector<const char *> documentNumbers;  // register 52 before and after
        int error;
        bool journal;
        std::wstring outputs;
    };
    const Case cases[] = {
        {"closed", "55 00", {"55 00 00 00 00 01 23"}, 0, true, L""},
        {"refused in a wrong mode but the document moved on", "55 66",
         {"55 00 00 00 00 01 23", "55 00 00 00 00 01 24"}, 0, false, foundClosed},
        {"refused in a wrong mode and nothing closed", "55 66", {"55 00 00 00 00 01 23"},
         LIBRVK_ERROR_DOCUMENT_CANCELED, false, L""},
        {"other refusal reaches the caller", "55 67", {"55 00 00 00 00 01 23"}, LIBRVK_ERROR_NO_PAPER, false, L""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenSale bench;
        bench.answers.erase(hex("91 34 00 00"));
        bench.on("91 34 00 00", c.documentNumbers);
        bench.on("4A 00 02 00 00 00 00 00", {c.closeAnswer});
        Params input;
        input.integer(LIBRVK_PARAM_PAYMENT_TYPE, 1);
        Outputs out;
        EXPECT_EQ(c.error, bench.call(&Printer::closeReceipt, input, out));
        EXPECT_EQ(c.outputs, outputsOf(out));
        const auto commands = bench.commands();
        const auto close = std::find(commands.begin(), commands.end(), hex("4A 00 02 00 00 00 00 00"));
        ASSERT_NE(commands.end(), close);
        EXPECT_EQ(hex("99 00 02 00 00 00 10 00"), *(close - 1)) << "the unpaid rest is paid first";
        EXPECT_EQ(c.journal, !bench.device->journalWrites.empty());
    }
    OpenSale bench;
    Params input;
    input.integer(LIBRVK_PARAM_PAYMENT_TYPE, 10);
    Outputs out;
    EXPECT_EQ(LIBRVK_ERROR_INVALID_PAYMENT_TYPE, bench.call(&Printer::closeReceipt, input, out));
    EXPECT_TRUE(bench.commands().empty());
}

TEST(Orbek25ReceiptClose, Cancel)
{
    OpenSale bench;
    Params input;
    Outputs out;
    ASSERT_EQ(0, bench.call(&Printer::cancelReceipt, input, out));
    EXPECT_EQ(hex("59"), bench.commands().back());
}
