// The protocol 5.0 device object: the command form, the conversions of device values, the
// explanation of refused commands from the status, and receipts whose every command the
// register emulator answers only when its fields are exactly the expected ones (a row per
// expected command; any other command gets "not supported").
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "emulator_link.h"
#include "p50_device_test_support.h"
#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "utils/array_property.h"
#include "utils/bool_property.h"
#include "utils/double_property.h"
#include "utils/exception.h"
#include "utils/integer_property.h"
#include "utils/number.h"
#include "utils/os_utils.h"
#include "utils/properties.h"
#include "utils/property.h"
#include "utils/string_property.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;
using Fields = Orbek50FiscalPrinter::Fields;

namespace {

std::string textOf(const Utils::CmdBuf &bytes)
{
    return Orbek50Fields::string(bytes);
}

// How many times the driver's log holds the text so far.
int timesLogged(const std::string &text)
{
    std::ifstream in(Utils::OSUtils::documentsFilePath("suite10/logs/rvk10.log"));
    std::stringstream log;
    log << in.rdbuf();
    int count = 0;
    for (std::size_t at = log.str().find(text); at != std::string::npos; at = log.str().find(text, at + 1))
        ++count;
    return count;
}


}

TEST(Orbek50CommandForm, FieldsEndWithASeparatorAndEscapeTheirSpecialBytes)
{
    struct Case {
        std::vector<std::string> fields;
        std::string bytes;
    };
    const Case cases[] = {
        {{}, "b1"},
        {{""}, "b1;"},
        {{"a;b~c"}, "b1a~;b~~c;"},
        {{"1", "", "3"}, "b11;;3;"},
        {{"~", ";"}, "b1~~;~;;"},
    };
    for (const Case &c : cases) {
        Fields fields;
        for (const std::string &field : c.fields)
            fields.push_back(Orbek50Fields::text(field));
        EXPECT_EQ(textOf(Orbek50FiscalPrinter::commandBuffer('b', '1', fields)), c.bytes);
    }
}

TEST(Orbek50CommandForm, AnswersSplitIntoFields)
{
    struct Case {
        std::string bytes;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"x~;y;z", {"x;y", "z"}},
        {"5;", {"5"}},
        {"5;;", {"5", ""}},
        {"", {}},
        {"12;;3", {"12", "", "3"}},
        {"a~b;", {"a~b"}},
        {"ab~", {"ab"}},
        {"~~;", {"~"}},
    };
    for (const Case &c : cases) {
        const Fields fields = Orbek50FiscalPrinter::parseBuff(Orbek50Fields::text(c.bytes));
        std::vector<std::string> texts;
        for (const Utils::CmdBuf &field : fields)
            texts.push_back(textOf(field));
        EXPECT_EQ(texts, c.fields) << c.bytes;
    }
}

TEST(Orbek50Values, DeviceDatesAreReadAsWallClockSeconds)
{
    struct Case {
        std::string text;
        bool ignoreSeconds;
        std::int64_t seconds;
    };
    const Case cases[] = {
        {"010124", false, 1704067200},          // midnight of 1 January 2024
        {"0101241230", false, 1704112200},      // with hour and minute
        {"010124123045", false, 1704112245},    // with seconds
        {"010124123045", true, 1704112200},     // seconds dropped
        {"311299235959", false, 4102444799},    // the last second of 2099
        {"000000000059", false, 0},             // all zero but the seconds
        {"", false, 0},
        {"0101", false, 946684800},             // cut short: the missing year reads as 00
    };
    for (const Case &c : cases)
        EXPECT_EQ(Orbek50FiscalPrinter::convertDateTimeToUnix(c.text, c.ignoreSeconds), c.seconds) << c.text;
}

TEST(Orbek50Values, MoneyIsAVariableLengthNumberOfHundredths)
{
    struct Case {
        const char *sum;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"12.34", {0xD2, 0x04}},
        {"0", {0x00}},
        {"0.01", {0x01}},
        {"20.00", {0xD0, 0x07}},
        {"2814749767106.55", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"0.1", {0x0A}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Orbek50FiscalPrinter::moneyNumber(Utils::Number::fromString(c.sum)).buffer(), c.bytes) << c.sum;
}

TEST(Orbek50Values, TaxTypesHaveDeviceCodes)
{
    const std::pair<int, int> codes[] = {
        {LIBRVK_TAX_VAT18, 1}, {LIBRVK_TAX_VAT20, 1},  {LIBRVK_TAX_VAT10, 2},   {LIBRVK_TAX_VAT118, 3},
        {LIBRVK_TAX_VAT120, 3}, {LIBRVK_TAX_VAT110, 4}, {LIBRVK_TAX_VAT0, 5},    {LIBRVK_TAX_NO, 6},
        {LIBRVK_TAX_VAT5, 7},   {LIBRVK_TAX_VAT7, 8},   {LIBRVK_TAX_VAT105, 9},  {LIBRVK_TAX_VAT107, 10},
        {LIBRVK_TAX_VAT22, 11}, {LIBRVK_TAX_VAT122, 12},
    };
    for (const auto &code : codes)
        EXPECT_EQ(driverTaxTypeToEcr(code.first), code.second) << code.first;
    for (int refused : {static_cast<int>(LIBRVK_TAX_DEPARTMENT), static_cast<int>(LIBRVK_TAX_INVALID), 99})
        EXPECT_EQ(errorOf([&] { driverTaxTypeToEcr(refused); }), LIBRVK_ERROR_INVALID_TAX_TYPE) << refused;
}

TEST(Orbek50Values, SumsAndQuantitiesOutsideTheDeviceRangeAreRefused)
{
    struct Case {
        void (*check)(const Utils::Number &);
        const char *value;
        int error;
    };
    const Case cases[] = {
        {Orbek50FiscalPrinter::checkSum, "2814749767106.55", 0},
        {Orbek50FiscalPrinter::checkSum, "2814749767106.56", LIBRVK_ERROR_INVALID_SUM},
        {Orbek50FiscalPrinter::checkSum, "-0.01", LIBRVK_ERROR_INVALID_SUM},
        {Orbek50FiscalPrinter::checkSum, "0", 0},
        {Orbek50FiscalPrinter::checkTaxSum, "2814749767106.56", LIBRVK_ERROR_INVALID_TAX_SUM},
        {Orbek50FiscalPrinter::checkQuantity, "99999999", 0},
        {Orbek50FiscalPrinter::checkQuantity, "99999999.000001", LIBRVK_ERROR_INVALID_QUANTITY},
        {Orbek50FiscalPrinter::checkExciseSum, "-1", LIBRVK_ERROR_INVALID_EXCISE_SUM},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorOf([&] { c.check(Utils::Number::fromString(c.value)); }), c.error) << c.value;
}

// A register that refuses a command only because of its current state: the driver error is
// told from the status and the refused command.
TEST(Orbek50Device, RefusalsInTheCurrentStateAreExplainedFromTheStatus)
{
    struct Case {
        const char *status;
        char group, command;
        int error;
    };
    const Case cases[] = {
        {"0;6;1;2;", 'b', '1', LIBRVK_ERROR_DENIED_IN_OPENED_RECEIPT},
        {"0;6;0;0;", 'b', '2', LIBRVK_ERROR_DENIED_IN_CLOSED_RECEIPT},
        {"0;6;1;2;", 'b', '2', LIBRVK_ERROR_DENIED_IN_OPENED_RECEIPT},
        {"0;6;0;0;", 'a', '1', LIBRVK_ERROR_DENIED_IN_CLOSED_RECEIPT},
        {"0;6;262;0;", 'a', '1', LIBRVK_ERROR_BLOCKED_BY_REPORT_INTERRUPTION},
        {"0;6;257;0;", 'a', '1', LIBRVK_ERROR_CLOSE_RECEIPT_INTERRUPTED},
        {"0;6;261;0;", 'a', '1', LIBRVK_ERROR_OPEN_SHIFT_REPORT_INTERRUPTED},
        {"0;6;1;0;", 'a', '1', LIBRVK_ERROR_INVALID_MODE},
        {"0;6;0;0;", 'b', 'D', LIBRVK_ERROR_DENIED_IN_CLOSED_RECEIPT},
        {"0;6;1;2;", 'b', 'D', LIBRVK_ERROR_INVALID_MODE},
        {"0;6;0;0;", 'c', '1', LIBRVK_ERROR_INVALID_MODE},
        {"4;6;0;0;", 'b', '1', LIBRVK_ERROR_SETTINGS_FAULT},
        {"256;6;0;0;", 'b', '1', LIBRVK_ERROR_FN_INVALID_STATE},
        {"16384;6;0;0;", 'b', '1', LIBRVK_ERROR_UNKNOWN},
        {"65536;6;0;0;", 'b', '1', LIBRVK_ERROR_COMMODITIES_TABLE_FAULT},
        // A clock fault on a model that does not take the host clock stays a clock fault.
        {"2;6;0;0;", 'b', '1', LIBRVK_ERROR_RTC_FAULT},
        // A status field that is not one number reads as 0.
        {"1x;6;0;0;", 'b', '2', LIBRVK_ERROR_DENIED_IN_CLOSED_RECEIPT},
    };
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    for (const Case &c : cases) {
        ASSERT_EQ(link.emulator().control(std::string("answer fiscal 3031 - 3030 ") + c.status), "OK");
        char command[64];
        std::snprintf(command, sizeof command, "error fiscal %02X%02X 6131 1", c.group, c.command);
        ASSERT_EQ(link.emulator().control(command).substr(0, 2), "OK");
        EXPECT_EQ(errorOf([&] { device.queryFiscal(c.group, c.command); }), c.error) << c.status << " " << c.group
                                                                                       << c.command;
    }
    // Silenced: the refusal gives an empty answer and no error.
    ASSERT_EQ(link.emulator().control("error fiscal 6231 6131 1"), "OK");
    EXPECT_TRUE(device.queryFiscal('b', '1', {}, 0, -1, Orbek50FiscalPrinter::QUERY_SILENT).empty());
    // A plain device error keeps its conversion.
    ASSERT_EQ(link.emulator().control("error fiscal 6231 6134 1"), "OK");
    EXPECT_EQ(errorOf([&] { device.queryFiscal('b', '1'); }), LIBRVK_ERROR_DENIED_IN_CLOSED_RECEIPT);
}

// A receipt task cancels a receipt left open before it begins: with none open the register
// refuses, and the refusal is explained by one status read, logged with its device code, and
// leaves the link ready for the next command.
TEST(Orbek50Device, ARefusedCancelIsExplainedByOneStatusReadAndLogged)
{
    struct Case {
        const char *status;
        int error;
    };
    const Case cases[] = {
        {"0;6;0;0;", LIBRVK_ERROR_DENIED_IN_CLOSED_RECEIPT},
        {"0;6;262;0;", LIBRVK_ERROR_BLOCKED_BY_REPORT_INTERRUPTION},
    };
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    const std::string line = "Код ошибки ККТ - 6131h";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        ASSERT_EQ(link.emulator().control(std::string("answer fiscal 3031 - 3030 ") + c.status), "OK");
        ASSERT_EQ(link.emulator().control("error fiscal 6131 6131 1").substr(0, 2), "OK");
        const long queries = link.emulator().commandsReceived();
        const int logged = timesLogged(line);
        Parameters none;
        Utils::Properties output;
        try {
            device.cancelReceipt(none.list, output, Utils::Properties());
            ADD_FAILURE() << "a refused cancel must fail";
        } catch (const Utils::Exception &error) {
            EXPECT_EQ(error.code(), c.error);
        }
        EXPECT_EQ(link.emulator().commandsReceived() - queries, 2) << "the cancel and one status read";
        EXPECT_EQ(timesLogged(line) - logged, 1);
        const Fields status = device.queryFiscal('0', '1');
        ASSERT_FALSE(status.empty());
        EXPECT_EQ(textOf(status[0]), "0");
    }
    // Accepted, the cancel reads the status once for the document it left.
    ASSERT_EQ(link.emulator().control("answer fiscal 6131 - 3030"), "OK");
    Parameters none;
    Utils::Properties output;
    EXPECT_EQ(errorOf([&] { device.cancelReceipt(none.list, output, Utils::Properties()); }), 0);
}

TEST(Orbek50Device, StatusRecordAndFullStatus)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    ASSERT_EQ(link.emulator().control("answer fiscal 3031 - 3030 0;7;1;4;"), "OK");
    Orbek50FiscalPrinter::Status status = device.doGetStatusBytes();
    EXPECT_EQ(status.stateFlags, 7u);
    EXPECT_EQ(status.documentType, 1u);
    EXPECT_FALSE(status.hasDocumentOptions);
    EXPECT_EQ(status.documentOptions, 0u);
    ASSERT_EQ(link.emulator().control("answer fiscal 3031 - 3030 256;71;259;4;1;"), "OK");
    status = device.doGetStatusBytes();
    EXPECT_TRUE(status.hasDocumentOptions);
    EXPECT_EQ(status.documentOptions, 1u);

    // No fiscal storage: no counters are asked for (their rows would fail the call).
    ASSERT_EQ(link.emulator().control("answer fiscal 3131 * 4233"), "OK");
    ASSERT_EQ(link.emulator().control("answer fiscal 3133 * 4233"), "OK");
    ASSERT_EQ(link.emulator().control("answer fiscal 4131 - 3030 150324101500;"), "OK");
    ASSERT_EQ(link.emulator().control("answer fiscal 7131 - 3030 01;"), "OK");
    ASSERT_EQ(link.emulator().control("answer fiscal 3032 - 3030 6;1;"), "OK");
    Utils::Properties output;
    device.doGetStatus(output);
    auto value = [&](int id) { return output.getLast(id); };
    ASSERT_NE(value(LIBRVK_PARAM_FN_PRESENT), nullptr);
    EXPECT_FALSE(value(LIBRVK_PARAM_FN_PRESENT)->asBool());
    EXPECT_FALSE(value(LIBRVK_PARAM_INVALID_FN)->asBool());
    EXPECT_EQ(value(LIBRVK_PARAM_SHIFT_NUMBER)->asInteger(), 0u);
    EXPECT_EQ(value(LIBRVK_PARAM_RECEIPT_TYPE)->asInteger(), static_cast<unsigned>(LIBRVK_RT_BUY));
    EXPECT_EQ(value(LIBRVK_PARAM_DOCUMENT_TYPE)->asInteger(), 3u);
    EXPECT_EQ(value(LIBRVK_PARAM_SHIFT_STATE)->asInteger(), static_cast<unsigned>(LIBRVK_SS_OPENED));
    EXPECT_FALSE(value(LIBRVK_PARAM_CASHDRAWER_OPENED)->asBool());   // "01" is not "1"
    EXPECT_TRUE(value(LIBRVK_PARAM_COVER_OPENED)->asBool());
    EXPECT_FALSE(value(LIBRVK_PARAM_RECEIPT_PAPER_PRESENT)->asBool());
    EXPECT_TRUE(value(LIBRVK_PARAM_PAPER_NEAR_END)->asBool());
    EXPECT_EQ(value(LIBRVK_PARAM_RECEIPT_LINE_LENGTH)->asInteger(), 48u);
    EXPECT_EQ(value(LIBRVK_PARAM_RECEIPT_LINE_LENGTH_PIX)->asInteger(), 576u);
    EXPECT_EQ(value(LIBRVK_PARAM_SERIAL_NUMBER)->asString(), L"0149000000000001");
    EXPECT_EQ(value(LIBRVK_PARAM_MODEL_NAME)->asString(), L"ORBEK-69");
    EXPECT_EQ(value(LIBRVK_PARAM_MODEL)->asInteger(), 69u);
    EXPECT_TRUE(value(LIBRVK_PARAM_BLOCKED)->asBool());
    output.reset();
}

// A sale whose every command is answered only with exactly the expected fields.
TEST(Orbek50Device, ASaleSendsExactlyTheExpectedCommands)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    putRows(link, {
        "fiscal 3031 - 3030 0;7;0;0;",      // fiscal, shift open, no document
        "fiscal 4231 Cashier;;* 3030",       // operator login
        "fiscal 6231 1;0;1; 3030",           // begin a sale, taxation system 1
        "fiscal 6141 * 3030",                // attributes
        "fiscal 6241 0; 3030",               // begin a position
        // the position without the payment object is refused once, with it taken
        "fiscal 6242 Milk;100.5;2;201;1;33.5;4; 343A",
        "fiscal 6242 Milk;100.5;2;201;1;33.5;4;1; 3030",
        "fiscal 6242 Bread;0.1;3;0.3;6;0.3;4;1; 3030",
        "fiscal 6244 0;100.5; 3030",        // cash
        "fiscal 6244 1;100.8; 3030",        // card
    });

    Parameters open;
    open.integer(LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_SELL).integer(1055, 1).text(1021, L"Cashier");
    Utils::Properties output;
    device.openReceipt(open.list, output, Utils::Properties());
    EXPECT_EQ(device.documentNumberCache(), 42u);

    Parameters milk;
    milk.text(LIBRVK_PARAM_COMMODITY_NAME, L"Milk")
        .real(LIBRVK_PARAM_PRICE, 100.50)
        .real(LIBRVK_PARAM_QUANTITY, 2)
        .integer(LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_VAT20)
        .real(LIBRVK_PARAM_TAX_SUM, 33.50);
    device.registration(milk.list, output, Utils::Properties());
    // From now on the payment object goes with every position: a position without it would
    // be refused as not supported.
    ASSERT_EQ(link.emulator().control("answer fiscal 6242 Bread;0.1;3;0.3;6;0.3;4; 4233"), "OK");
    Parameters bread;
    bread.text(LIBRVK_PARAM_COMMODITY_NAME, L"Bread").real(LIBRVK_PARAM_PRICE, 0.1).real(LIBRVK_PARAM_QUANTITY, 3);
    device.registration(bread.list, output, Utils::Properties());

    Parameters cash;
    cash.real(LIBRVK_PARAM_PAYMENT_SUM, 100.50).integer(LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_CASH);
    device.payment(cash.list, output, Utils::Properties());
    Parameters card;
    card.real(LIBRVK_PARAM_PAYMENT_SUM, 100.80).integer(LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_ELECTRONICALLY);
    device.payment(card.list, output, Utils::Properties());
    EXPECT_EQ(device.receiptPayments().at(LIBRVK_PT_CASH), Utils::Number::fromString("100.5"));
    EXPECT_EQ(device.receiptPayments().at(LIBRVK_PT_ELECTRONICALLY), Utils::Number::fromString("100.8"));

    // Closing: nothing left to pay, the document ends, the drawer opens (cash was paid).
    putRows(link, {
        "fiscal 3031 - 3030 0;7;1;2;",
        "fiscal 3133 - 3030 201.3;0;0;",
        "fiscal 6232 0; 3030",
        "fiscal 7132 0;0; 3030",
    });
    Parameters close;
    device.closeReceipt(close.list, output, Utils::Properties());
    EXPECT_TRUE(device.receiptPayments().empty());
    output.reset();
}

TEST(Orbek50Device, AmountsTheDeviceCannotTakeAreRefusedBeforeAnythingIsSent)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    // Any position or payment command would be answered: the refusals come from the driver.
    ASSERT_EQ(link.emulator().control("answer fiscal * * 3030"), "OK");
    struct Case {
        double price, quantity, taxSum;
        int error;
    };
    const Case cases[] = {
        {-1, 1, 0, LIBRVK_ERROR_INVALID_SUM},
        {1, -1, 0, LIBRVK_ERROR_INVALID_QUANTITY},
        {1, 100000000, 0, LIBRVK_ERROR_INVALID_QUANTITY},
        {1, 1, -0.5, LIBRVK_ERROR_INVALID_TAX_SUM},
    };
    Utils::Properties output;
    for (const Case &c : cases) {
        Parameters item;
        item.text(LIBRVK_PARAM_COMMODITY_NAME, L"X")
            .real(LIBRVK_PARAM_POSITION_SUM, 1)
            .real(LIBRVK_PARAM_PRICE, c.price)
            .real(LIBRVK_PARAM_QUANTITY, c.quantity)
            .real(LIBRVK_PARAM_TAX_SUM, c.taxSum);
        EXPECT_EQ(errorOf([&] { device.registration(item.list, output, Utils::Properties()); }), c.error);
    }
    Parameters noName;
    noName.real(LIBRVK_PARAM_PRICE, 1).real(LIBRVK_PARAM_QUANTITY, 1);
    EXPECT_EQ(errorOf([&] { device.registration(noName.list, output, Utils::Properties()); }),
              LIBRVK_ERROR_NO_REQUIRED_PARAM);
    Parameters payment;
    payment.real(LIBRVK_PARAM_PAYMENT_SUM, 1).integer(LIBRVK_PARAM_PAYMENT_TYPE, 11);
    EXPECT_EQ(errorOf([&] { device.payment(payment.list, output, Utils::Properties()); }),
              LIBRVK_ERROR_INVALID_PAYMENT_TYPE);
    Parameters tax;
    tax.integer(LIBRVK_PARAM_TAX_TYPE, 0).real(LIBRVK_PARAM_TAX_SUM, 1);
    EXPECT_EQ(errorOf([&] { device.receiptTax(tax.list, output, Utils::Properties()); }),
              LIBRVK_ERROR_INVALID_TAX_TYPE);
    output.reset();
}

TEST(Orbek50Device, RawCommands)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    Utils::Properties output;
    Parameters onlyHash;
    onlyHash.text(LIBRVK_PARAM_COMMAND_BUFFER, L"#");
    EXPECT_EQ(errorOf([&] { device.runCommand(onlyHash.list, output, Utils::Properties()); }),
              LIBRVK_ERROR_INVALID_COMMAND_FORMAT);
    Parameters firmware;
    firmware.text(LIBRVK_PARAM_COMMAND_BUFFER, L"#22");
    device.runCommand(firmware.list, output, Utils::Properties());
    ASSERT_NE(output.getLast(LIBRVK_PARAM_ANSWER_BUFFER), nullptr);
    // The answer as it came: the result code, then the fields.
    EXPECT_EQ(output.getLast(LIBRVK_PARAM_ANSWER_BUFFER)->asString(), L"0069;7410;1;0;VL-EMU-69;0;");
    output.reset();
    // A device error of a raw command becomes a driver error after the answer is given.
    Parameters unknown;
    unknown.text(LIBRVK_PARAM_COMMAND_BUFFER, L"#99");
    EXPECT_EQ(errorOf([&] { device.runCommand(unknown.list, output, Utils::Properties()); }),
              LIBRVK_ERROR_NOT_SUPPORTED);
    EXPECT_NE(output.getLast(LIBRVK_PARAM_ANSWER_BUFFER), nullptr);
    output.reset();
}

TEST(Orbek50Values, PictureRowsPackEightPixelsToAByteHighestFirst)
{
    struct Case {
        std::vector<unsigned char> pixels;
        std::vector<unsigned char> bits;
    };
    const Case cases[] = {
        {{1, 0, 0, 0, 0, 0, 0, 1}, {0x81}},
        {{1, 1, 1, 1, 1, 1, 1, 1, 1}, {0xFF, 0x80}},
        {{0, 1, 0}, {0x40}},
        {{}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Orbek50FiscalPrinter::convertPictureLineToBuff(Utils::CmdBuf(c.pixels)).buffer(), c.bits);
}

// A QR code goes to the device's generator; a linear barcode is drawn by the driver and sent
// as picture rows at the left margin.
TEST(Orbek50Device, BarcodesGoToTheDeviceGeneratorOrAsPictureRows)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    ASSERT_EQ(link.emulator().control("answer fiscal 5044 1;2;1;3;1;https://velmora.example/r/1;0; 3030"), "OK");
    ASSERT_EQ(link.emulator().control("answer fiscal 5042 0;* 3030"), "OK");
    Utils::Properties output;
    Parameters qr;
    qr.text(LIBRVK_PARAM_BARCODE, L"https://velmora.example/r/1")
        .integer(LIBRVK_PARAM_BARCODE_TYPE, LIBRVK_BT_QR)
        .integer(LIBRVK_PARAM_ALIGNMENT, LIBRVK_ALIGNMENT_CENTER)
        .integer(LIBRVK_PARAM_SCALE, 3)
        .integer(LIBRVK_PARAM_BARCODE_CORRECTION, LIBRVK_BC_1);
    EXPECT_EQ(errorOf([&] { device.printBarcode(qr.list, output, Utils::Properties()); }), 0);
    Parameters ean;
    ean.text(LIBRVK_PARAM_BARCODE, L"4600000000008").integer(LIBRVK_PARAM_BARCODE_TYPE, LIBRVK_BT_EAN_13);
    EXPECT_EQ(errorOf([&] { device.printBarcode(ean.list, output, Utils::Properties()); }), 0);
    Parameters misaligned;
    misaligned.text(LIBRVK_PARAM_BARCODE, L"1").integer(LIBRVK_PARAM_BARCODE_TYPE, LIBRVK_BT_QR).integer(
        LIBRVK_PARAM_ALIGNMENT, 3);
    EXPECT_EQ(errorOf([&] { device.printBarcode(misaligned.list, output, Utils::Properties()); }),
              LIBRVK_ERROR_INVALID_ALIGNMENT);
    output.reset();
}

// Sums and counts by data type: registers read through the device's register script "1002"
// (the register code as an empty parameter record), and shift counters by counter group.
TEST(Orbek50Device, RegistersAndCountersByDataType)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    putRows(link, {
        "fiscal 5132 1002;\\x00\\x80\\x00\\x00; 3030 1234.56;",
        "fiscal 5132 1002;\\x01\\x80\\x00\\x00; 3030 7;",
        "fiscal 5132 1002;\\x04\\x80\\x00\\x00; 3030 12.5x;",
        "fiscal 3134 3; 3030 5;100;0;0;0;0;",
        "fiscal 3134 8; 3030 2;10.10;",
    });
    struct Case {
        int type;
        int selector;  // a receipt type, or -1
        int outputId;
        double value;
    };
    const Case cases[] = {
        {LIBRVK_DT_CASH_SUM, -1, LIBRVK_PARAM_SUM, 1234.56},
        {LIBRVK_DT_CASHIN_COUNT, -1, LIBRVK_PARAM_DOCUMENTS_COUNT, 7},
        {LIBRVK_DT_CASHOUT_SUM, -1, LIBRVK_PARAM_SUM, 0},   // not a number: 0
        {LIBRVK_DT_RECEIPT_COUNT, LIBRVK_RT_BUY, LIBRVK_PARAM_DOCUMENTS_COUNT, 5},
        {LIBRVK_DT_CANCELLATION_COUNT_ALL, -1, LIBRVK_PARAM_DOCUMENTS_COUNT, 2},
        {LIBRVK_DT_CANCELLATION_SUM_ALL, -1, LIBRVK_PARAM_SUM, 10.10},
    };
    for (const Case &c : cases) {
        Parameters query;
        query.integer(LIBRVK_PARAM_DATA_TYPE, static_cast<std::uint32_t>(c.type));
        if (c.selector >= 0)
            query.integer(LIBRVK_PARAM_RECEIPT_TYPE, static_cast<std::uint32_t>(c.selector));
        Utils::Properties output;
        EXPECT_EQ(errorOf([&] { device.queryDeviceData(query.list, output, Utils::Properties()); }), 0) << c.type;
        ASSERT_NE(output.getLast(c.outputId), nullptr) << c.type;
        EXPECT_DOUBLE_EQ(output.getLast(c.outputId)->asDouble(), c.value) << c.type;
        output.reset();
    }
    // A receipt type without a counter group is refused before anything is sent.
    Parameters refused;
    refused.integer(LIBRVK_PARAM_DATA_TYPE, LIBRVK_DT_RECEIPT_COUNT).integer(LIBRVK_PARAM_RECEIPT_TYPE, 3);
    Utils::Properties output;
    EXPECT_EQ(errorOf([&] { device.queryDeviceData(refused.list, output, Utils::Properties()); }),
              LIBRVK_ERROR_INVALID_RECEIPT_TYPE);
}

// Attributes reach the open document with command 'a' 'A': the TLV and the flags (1 a user
// attribute, 2 not printed); a few values are filled up first, empty ones are not sent.
TEST(Orbek50Device, AttributesAreFilledUpAndFlagged)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    putRows(link, {
        "fiscal 6141 \\x04\\x00\\x04\\x00\\x07\\x00\\x00\\x00;1; 3030",
        "fiscal 6141 \\xFA\\x03\\x0C\\x001234567890\\s\\s;2; 3030",
        "fiscal 6141 \\x5E\\x04\\x01\\x00\\x00;0; 3448",   // tag 1118 = 0 refused
        "fiscal 6141 \\x66\\x04\\x01\\x00\\x00;0; 3448",   // tag 1126 = 0 refused
        "fiscal 6141 \\x52\\x04\\x01\\x00\\x31;0; 3030",   // tag 1106 = "1"
    });
    const unsigned char seven = 0x07;
    EXPECT_EQ(errorOf([&] { device.writeUserTagValue(4, Utils::CmdBuf(&seven, 1), true); }), 0);
    EXPECT_EQ(errorOf([&] { device.writeTagValue(1018, Orbek50Fields::text("1234567890"), false); }), 0);
    EXPECT_EQ(errorOf([&] { device.writeTagValue(1008, Utils::CmdBuf(), true); }), 0);   // empty: nothing sent

    // A refused 1126 of value 0 is passed over; 1209 is never written; a refused 1118 names its tag.
    Parameters tags;
    tags.list.push_back(new Utils::ArrayProperty(1126, Utils::CmdBuf(std::vector<unsigned char>{0})));
    tags.text(1209, L"4").text(1106, L"1");
    Utils::Properties output;
    EXPECT_EQ(errorOf([&] { device.writeFNTags(tags.list, output); }), 0);
    EXPECT_TRUE(output.empty());
    Parameters refused;
    refused.list.push_back(new Utils::ArrayProperty(1118, Utils::CmdBuf(std::vector<unsigned char>{0})));
    EXPECT_EQ(errorOf([&] { device.writeFNTags(refused.list, output); }), LIBRVK_ERROR_FISCAL_PROPERTY_WRITE);
    ASSERT_NE(output.getLast(LIBRVK_PARAM_ERROR_TAG_NUMBER), nullptr);
    EXPECT_EQ(output.getLast(LIBRVK_PARAM_ERROR_TAG_NUMBER)->asInteger(), 1118u);
    output.reset();
}

// A document closed in the fiscal storage whose printing was interrupted is completed before
// the next one begins; when the completion fails the new document is not begun.
TEST(Orbek50Device, AnInterruptedDocumentIsCompletedFirst)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    putRows(link, {
        "fiscal 3031 - 3030 0;7;1;0;",   // a sale closed, not yet printed
        "fiscal 6231 1;0;1; 3030",
        "fiscal 6232 1; 4233",           // the completion is refused
    });
    Parameters open;
    open.integer(LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_SELL).integer(1055, 1);
    Utils::Properties output;
    EXPECT_EQ(errorOf([&] { device.openReceipt(open.list, output, Utils::Properties()); }), LIBRVK_ERROR_NOT_SUPPORTED);
    putRows(link, {"fiscal 6232 1; 3030"});
    EXPECT_EQ(errorOf([&] { device.openReceipt(open.list, output, Utils::Properties()); }), 0);
    output.reset();
}

// A device that lost its operator: the operator of the device settings is logged in again and
// the command sent once more; a raw command (query flag 0x01) is not repeated.
TEST(Orbek50Device, ALostOperatorIsLoggedInAgain)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    // The default operator of the device settings, in code page 866.
    putRows(link, {"fiscal 4231 \\x91\\x88\\x91.\\s\\x80\\x84\\x8C\\x88\\x8D\\x88\\x91\\x92\\x90\\x80\\x92\\x8E\\x90;; 3030"});
    ASSERT_EQ(link.emulator().control("error fiscal 3232 6132 1"), "OK");
    Fields answer;
    EXPECT_EQ(errorOf([&] { answer = device.queryFiscal('2', '2'); }), 0);
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(textOf(answer[0]), "69");
    EXPECT_EQ(device.currentOperatorName(), L"СИС. АДМИНИСТРАТОР");
    // The raw command reports the device's refusal as it is.
    putRows(link, {"fiscal 4231 * 4233"});
    ASSERT_EQ(link.emulator().control("error fiscal 3232 6132 1"), "OK");
    Parameters raw;
    raw.text(LIBRVK_PARAM_COMMAND_BUFFER, L"#22");
    Utils::Properties output;
    EXPECT_EQ(errorOf([&] { device.runCommand(raw.list, output, Utils::Properties()); }),
              LIBRVK_ERROR_NO_ACTIVE_OPERATOR);
    output.reset();
}

TEST(Orbek50Device, CashDocumentsAndNonFiscalDocuments)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    putRows(link, {
        "fiscal 3031 - 3030 0;3;0;0;",   // fiscal, shift closed
        "fiscal 6331 0; 3030",            // the shift opens on the way
        "fiscal 6332 0; 3030",
        "fiscal 6231 20;0;0; 3030",
        "fiscal 5132 1003;\\x02\\x00\\x05\\x00100.1; 6232",   // cash out: not enough cash
        "fiscal 5132 1003;\\x01\\x00\\x06\\x00500.25; 3030",   // cash in
        "fiscal 6131 - 3030",
        "fiscal 6232 0; 3030",
        "fiscal 6232 8; 3030",
        "fiscal 7132 0;0; 3030",
    });
    Utils::Properties output;
    Parameters cashOut;
    cashOut.real(LIBRVK_PARAM_SUM, 100.10);
    EXPECT_EQ(errorOf([&] { device.cashOutcome(cashOut.list, output, Utils::Properties()); }), LIBRVK_ERROR_NO_CASH);
    output.reset();
    Parameters cashIn;
    cashIn.real(LIBRVK_PARAM_SUM, 500.25);
    EXPECT_EQ(errorOf([&] { device.cashIncome(cashIn.list, output, Utils::Properties()); }), 0);
    ASSERT_NE(output.getLast(LIBRVK_PARAM_SHIFT_AUTO_OPENED), nullptr);
    EXPECT_TRUE(output.getLast(LIBRVK_PARAM_SHIFT_AUTO_OPENED)->asBool());
    output.reset();

    // A non-fiscal document ends with its footer (flag 8) unless asked not to.
    Parameters none;
    EXPECT_EQ(errorOf([&] { device.beginNonFiscalDocument(none.list, output, Utils::Properties()); }), 0);
    EXPECT_EQ(errorOf([&] { device.endNonFiscalDocument(none.list, output, Utils::Properties()); }), 0);
    Parameters noFooter;
    noFooter.flag(LIBRVK_PARAM_PRINT_FOOTER, false);
    putRows(link, {"fiscal 6232 8; 4233"});
    EXPECT_EQ(errorOf([&] { device.endNonFiscalDocument(noFooter.list, output, Utils::Properties()); }), 0);
}
