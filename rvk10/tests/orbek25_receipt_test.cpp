// The fiscal receipt of the protocol 2.x device against a scripted register: opening it, and
// its positions byte for byte in both command forms, with the limits of the packed-decimal
// fields refused before anything reaches the register.
#include <gtest/gtest.h>

#include "librvk10_constants.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "p2x_bench.h"
#include "utils/properties.h"

using Rvk10::Utils::Properties;
using P2x::Bytes;
using P2x::errorOf;
using P2x::hex;
using P2x::Outputs;
using P2x::Params;
using Bench = P2x::DeviceBench;

namespace {


// A register with a sale open and the shift open.
struct SaleBench : Bench {
    SaleBench()
    {
        on("91 13 00 00", {"55 00 00 01 00 07 00 00 01 23"});
        on("91 12 00 00", {"55 00 01"});
        on("45", {"55 01 00"});
        // A format 1.0 register without the format register, taxes numbered 1…8.
        on("91 36 00 00", {"55 6C"});
        on("91 3B 00 00", {"55 00 04"});
    }
    int position(Params &input)
    {
        Outputs out;
        return errorOf([&] { device->registration(input.list, out, Properties()); });
    }
};

struct Position {
    const wchar_t *price;
    const wchar_t *quantity;
    const wchar_t *sum = nullptr;
    const wchar_t *discount = nullptr;
    const wchar_t *taxSum = nullptr;
    int taxMode = 0;
    std::wstring name = L"AB";
};

Params &positionInput(Params &input, const Position &p)
{
    input.text(LIBRVK_PARAM_COMMODITY_NAME, p.name)
        .text(LIBRVK_PARAM_PRICE, p.price)
        .text(LIBRVK_PARAM_QUANTITY, p.quantity)
        .integer(LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_VAT20)
        .integer(LIBRVK_PARAM_DEPARTMENT, 2);
    if (p.sum)
        input.text(LIBRVK_PARAM_POSITION_SUM, p.sum);
    if (p.discount)
        input.text(LIBRVK_PARAM_INFO_DISCOUNT_SUM, p.discount);
    if (p.taxSum)
        input.text(LIBRVK_PARAM_TAX_SUM, p.taxSum);
    if (p.taxMode)
        input.integer(LIBRVK_PARAM_TAX_MODE, static_cast<std::uint32_t>(p.taxMode));
    return input;
}

}

// The tagged form: price, quantity, sum, tax number (20 % is 1 in the alternative numbering),
// tax sum, department, payment object and method, discount sign and amount, then the name.
TEST(Orbek25Receipt, TaggedPositionBytes)
{
    struct Case {
        const char *name;
        Position position;
        const char *command;
    };
    const Case cases[] = {
        {"sum is price × quantity", {L"10", L"3"},
         "EB 02 00 00 00 00 00 10 00 00 00 00 30 00 00 00 00 00 00 30 00 01 00 00 00 00 00 00 00 02 00 00 "
         "00 00 00 00 00 00 00 00 00 00 41 42"},
        {"discount sent a kopeck below", {L"10", L"3", L"29.99", L"0.01"},
         "EB 02 00 00 00 00 00 10 00 00 00 00 30 00 00 00 00 00 00 29 99 01 00 00 00 00 00 00 00 02 00 00 "
         "00 00 00 00 00 00 00 01 00 00 41 42"},
        {"discount dropped two kopecks below", {L"10", L"3", L"29.98", L"0.02"},
         "EB 02 00 00 00 00 00 10 00 00 00 00 30 00 00 00 00 00 00 29 98 01 00 00 00 00 00 00 00 02 00 00 "
         "00 00 00 00 00 00 00 00 00 00 41 42"},
        {"negative discount", {L"10", L"3", L"30.01", L"-0.01"},
         "EB 02 00 00 00 00 00 10 00 00 00 00 30 00 00 00 00 00 00 30 01 01 00 00 00 00 00 00 00 02 00 00 "
         "01 00 00 00 00 00 00 01 00 00 41 42"},
        {"quantity rounded to thousandths", {L"1", L"1.23456", L"1.23", nullptr, L"0.2", 1},
         "EB 06 00 00 00 00 00 01 00 00 00 00 12 35 00 00 00 00 00 01 23 01 00 00 00 00 00 00 20 02 00 00 "
         "00 00 00 00 00 00 00 00 00 00 41 42"},
        {"largest price and quantity", {L"42949672.95", L"1", nullptr, nullptr, nullptr, 0, L"A"},
         "EB 02 00 00 42 94 96 72 95 00 00 00 10 00 00 00 42 94 96 72 95 01 00 00 00 00 00 00 00 02 00 00 "
         "00 00 00 00 00 00 00 00 00 00 41"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SaleBench bench;
        Params input;
        ASSERT_EQ(0, bench.position(positionInput(input, c.position)));
        const std::vector<Bytes> expected = {hex("91 13 00 00"), hex("EA 00 01 00"), hex(c.command)};
        EXPECT_EQ(expected, bench.commands());
    }
}

TEST(Orbek25Receipt, ValuesOutsideTheFieldsAreRefusedBeforeAnythingIsSent)
{
    struct Case {
        const char *name;
        Position position;
        int error;
    };
    const Case cases[] = {
        {"price above the field", {L"42949672.96", L"1"}, LIBRVK_ERROR_INVALID_SUM},
        {"negative price", {L"-1", L"1"}, LIBRVK_ERROR_INVALID_SUM},
        {"sum above the field", {L"1", L"1", L"42949672.96"}, LIBRVK_ERROR_INVALID_SUM},
        {"quantity above the field", {L"1", L"100000", L"1"}, LIBRVK_ERROR_INVALID_QUANTITY},
        {"quantity that rounds above the field", {L"1", L"99999.9996", L"1"}, LIBRVK_ERROR_INVALID_QUANTITY},
        {"negative quantity", {L"1", L"-1", L"1"}, LIBRVK_ERROR_INVALID_QUANTITY},
        {"tax sum above the field", {L"1", L"1", nullptr, nullptr, L"42949672.96"}, LIBRVK_ERROR_INVALID_TAX_SUM},
        {"discount below the field", {L"10", L"3", nullptr, L"-42949672.96"}, LIBRVK_ERROR_INVALID_SUM},
        {"tax mode", {L"1", L"1", nullptr, nullptr, nullptr, 2}, LIBRVK_ERROR_INVALID_TAX_MODE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SaleBench bench;
        Params input;
        EXPECT_EQ(c.error, bench.position(positionInput(input, c.position)));
        EXPECT_TRUE(bench.commands().empty());
    }
    SaleBench bench;
    Params input;
    input.text(LIBRVK_PARAM_COMMODITY_NAME, L"A").text(LIBRVK_PARAM_PRICE, L"1");
    EXPECT_EQ(LIBRVK_ERROR_NO_REQUIRED_PARAM, bench.position(input));
    EXPECT_TRUE(bench.commands().empty());
}

TEST(Orbek25Receipt, PositionWithoutAnOpenReceipt)
{
    SaleBench bench;
    bench.answers[hex("91 13 00 00")] = {hex("55 00 00 00 00 07 00 00 01 23")};
    Params input;
    EXPECT_EQ(LIBRVK_ERROR_DENIED_IN_CLOSED_RECEIPT, bench.position(positionInput(input, {L"1", L"1"})));
    EXPECT_EQ(std::vector<Bytes>{hex("91 13 00 00")}, bench.commands());
}

// A register without the begin-position command (it refuses 0xEA as not supported) takes
// every position as one 0xE6 command from then on.
TEST(Orbek25Receipt, SingleCommandPositions)
{
    SaleBench bench;
    bench.on("EA 00 01 00", {"55 7A"});
    Params first;
    ASSERT_EQ(0, bench.position(positionInput(first, {L"10", L"3", L"29.99"})));
    Bytes expected(104, 0);
    const Bytes head = hex("E6 02 41 42");
    std::copy(head.begin(), head.end(), expected.begin());
    const Bytes numbers = hex("00 00 00 00 10 00 00 00 00 30 00 01 01 00 00 00 00 00 01 01 02");
    std::copy(numbers.begin(), numbers.end(), expected.begin() + 66);
    std::fill(expected.begin() + 87, expected.begin() + 103, 0x30);
    EXPECT_EQ(expected, bench.commands().back());

    Params second;
    ASSERT_EQ(0, bench.position(positionInput(second, {L"1", L"1"})));
    int begins = 0;
    for (const Bytes &command : bench.commands())
        begins += command == hex("EA 00 01 00");
    EXPECT_EQ(1, begins) << "the command form is settled by the first position";
    EXPECT_EQ(0xE6, bench.commands().back().at(0));
}

TEST(Orbek25Receipt, LongNameCutToTheFormatsWidth)
{
    SaleBench bench;
    Params input;
    Position p{L"1", L"1"};
    p.name = std::wstring(100, L'N');
    ASSERT_EQ(0, bench.position(positionInput(input, p)));
    EXPECT_EQ(42u + 64u, bench.commands().back().size());
}

TEST(Orbek25Receipt, OpenReceipt)
{
    struct Case {
        const char *name;
        int type;
        const char *shift;
        const char *open;
        bool autoOpened;
    };
    const Case cases[] = {
        {"sale in an open shift", LIBRVK_RT_SELL, "55 00 01", "92 00 01", false},
        {"purchase return", LIBRVK_RT_BUY_RETURN, "55 00 01", "92 00 05", false},
        {"a type the register lacks goes as 0", 3, "55 00 01", "92 00 00", false},
        {"closed shift opened first", LIBRVK_RT_SELL, "55 00 00", "92 00 01", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        bench.on("91 12 00 00", {c.shift});
        bench.on("45", {"55 00 00", "55 01 00"});
        bench.on("91 37 00 00", {"55 00 00 9A 55 00"});
        bench.on("91 36 00 00", {"55 6C"});
        bench.on("91 3B 00 00", {"55 00 04"});
        Params input;
        input.integer(LIBRVK_PARAM_RECEIPT_TYPE, static_cast<std::uint32_t>(c.type));
        Outputs out;
        ASSERT_EQ(0, errorOf([&] { bench.device->openReceipt(input.list, out, Properties()); }));
        const auto commands = bench.commands();
        EXPECT_EQ(hex("A4 20"), commands.front());
        EXPECT_NE(commands.end(), std::find(commands.begin(), commands.end(), hex(c.open)));
        EXPECT_EQ(c.autoOpened, out.isExists(LIBRVK_PARAM_SHIFT_AUTO_OPENED));
        EXPECT_EQ(c.autoOpened, std::find(commands.begin(), commands.end(), hex("9A 00")) != commands.end());
    }
}

// The cashier's tags go before the shift check, again after a shift the receipt opened, and
// with the receipt's other tags once it is open; tags 1055 and 1057 of 0 are left out; a
// refused tag cancels the receipt and names itself.
TEST(Orbek25Receipt, OpenReceiptWritesItsTags)
{
    const Bytes cashier = hex("E8 01 01 00 FD 03 01 00 41");
    for (bool shiftOpen : {true, false}) {
        SCOPED_TRACE(shiftOpen ? "open shift" : "closed shift");
        Bench bench;
        bench.on("91 12 00 00", {shiftOpen ? "55 00 01" : "55 00 00"});
        bench.on("45", {"55 00 00", "55 01 00"});
        bench.on("91 37 00 00", {"55 00 00 9A 55 00"});
        bench.on("91 36 00 00", {"55 6C"});
        bench.on("91 3B 00 00", {"55 00 04"});
        Params input;
        input.integer(LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_SELL).text(1021, L"A").integer(1055, 0).integer(1057, 2);
        input.text(1008, L"B");
        Outputs out;
        ASSERT_EQ(0, errorOf([&] { bench.device->openReceipt(input.list, out, Properties()); }));
        const auto commands = bench.commands();
        const auto open = std::find(commands.begin(), commands.end(), hex("92 00 01"));
        ASSERT_NE(commands.end(), open);
        EXPECT_EQ(shiftOpen ? 1 : 2, std::count(commands.begin(), open, cashier));
        const std::vector<Bytes> after(open + 1, commands.end());
        std::vector<Bytes> tags;
        for (const Bytes &command : after)
            if (command[0] == 0xE8)
                tags.push_back(command);
        const std::vector<Bytes> expected{hex("E8 01 01 00 F0 03 01 00 42"), cashier, hex("E8 01 01 00 21 04 01 00 02")};
        EXPECT_EQ(expected, tags) << "the buyer's contact first, then the others in order";
    }
    Bench bench;
    bench.on("91 12 00 00", {"55 00 01"});
    bench.on("91 36 00 00", {"55 6C"});
    bench.on("91 3B 00 00", {"55 00 04"});
    bench.on("E8 01 01 00 21 04 01 00 02", {"55 93"});
    Params input;
    input.integer(LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_SELL).integer(1057, 2);
    Outputs out;
    EXPECT_EQ(LIBRVK_ERROR_FISCAL_PROPERTY_WRITE, errorOf([&] { bench.device->openReceipt(input.list, out, Properties()); }));
    EXPECT_EQ(hex("59"), bench.commands().back()) << "the receipt is cancelled";
    ASSERT_TRUE(out.isExists(LIBRVK_PARAM_ERROR_TAG_NUMBER));
    EXPECT_EQ(1057u, out.getLast(LIBRVK_PARAM_ERROR_TAG_NUMBER)->asInteger());
}

// With the 18 % option only the receipt's first position of an 18/20 % kind gets a computed
// tax sum.
TEST(Orbek25Receipt, Vat18TaxSumOnTheFirstPositionOnly)
{
    SaleBench bench;
    Params open;
    open.integer(LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_SELL).integer(LIBRVK_PARAM_USE_VAT18, 1);
    Outputs out;
    ASSERT_EQ(0, errorOf([&] { bench.device->openReceipt(open.list, out, Properties()); }));
    std::vector<Bytes> taxSums;
    for (int i = 0; i < 2; ++i) {
        Params input;
        ASSERT_EQ(0, bench.position(positionInput(input, {L"118", L"1"})));
        const Bytes command = bench.commands().back();
        taxSums.emplace_back(command.begin() + 22, command.begin() + 29);
    }
    EXPECT_EQ(hex("00 00 00 00 00 18 00"), taxSums.at(0));
    EXPECT_EQ(hex("00 00 00 00 00 00 00"), taxSums.at(1));
}
