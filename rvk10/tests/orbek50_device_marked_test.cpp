// Marked positions on the protocol 5.0 device: under format 1.2 the code goes with the
// position's begin command together with the check result the marking table holds for it,
// below 1.2 it is handed to the open position; product codes, fractional quantities and the
// measure of quantity.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "emulator_link.h"
#include "librvk10_constants.h"
#include "p50_device_test_support.h"
#include "protocol50/orbek50_fields.h"
#include "utils/array_property.h"
#include "utils/checksums.h"
#include "utils/double_property.h"
#include "utils/integer_property.h"
#include "utils/properties.h"
#include "utils/string_property.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;

namespace {

// The same characters that the cases pass as wide text. The table is searched by the code's bytes,
// so a single different character, as in the case ending in Qx, is an unknown code.
const char CODE[] = "0104600439931256215'9Ljd2Qo";

// A position of one milk at 100.
struct Position : Parameters {
    // Forms a complete unmarked position, so a case adds just the marking parameters it is about.
    Position() { text(LIBRVK_PARAM_COMMODITY_NAME, L"Milk").real(LIBRVK_PARAM_PRICE, 100).real(LIBRVK_PARAM_QUANTITY, 1); }
};

// A marking table holding the code with a check result.
MarkingTable tableWith(const std::string &code, int result)
{
    MarkingTable table;
    MarkingCode entry;
    entry.code = Utils::CmdBuf(code.data(), code.size());
    table.append(entry);
    // accept takes no code, so the entry has to be appended first; the result then belongs to it.
    table.accept(result);
    return table;
}

int registerPosition(Orbek50FiscalPrinter &device, Position &position, Utils::Properties &output)
{
    return errorOf([&] { device.registration(position.list, output, Utils::Properties()); });
}

}

TEST(Orbek50Marked, CodeBytesAndFractions)
{
    // Pairs of input and expected bytes. One leading 0x1D or 0xE8 is dropped, a 0x1D further
    // inside stays because it separates parts of the code, and an empty code becomes a single zero
    // byte.
    const std::pair<std::vector<unsigned char>, std::vector<unsigned char>> codes[] = {
        {{0x1D, '0', '1'}, {'0', '1'}},
        {{0xE8, '0', '1'}, {'0', '1'}},
        {{'0', 0x1D, '1'}, {'0', 0x1D, '1'}},
        {{}, {0x00}},
    };
    for (const auto &code : codes) {
        Utils::ArrayProperty property(LIBRVK_PARAM_MARKING_CODE, Utils::CmdBuf(code.first));
        EXPECT_EQ(Orbek50FiscalPrinter::markingCodeBytes(property).buffer(), code.second);
    }
    // 1292 holds the text, then 1293 and 1294 the two numbers.
    const std::vector<unsigned char> half = Orbek50FiscalPrinter::fractionalQuantity(L"1/2").buffer();
    // Guards the iterator arithmetic below, which would run past the end of a shorter buffer.
    ASSERT_GE(half.size(), 7u);
    // Tag and length are little-endian: 0x0C 0x05 is 0x050C, that is 1292, and 0x03 0x00 is the
    // length of the text 1/2. Two bytes of tag, two of length and three of text make the seven
    // compared here.
    EXPECT_EQ(std::vector<unsigned char>(half.begin(), half.begin() + 7),
              (std::vector<unsigned char>{0x0C, 0x05, 0x03, 0x00, '1', '/', '2'}));
    // A fraction is exactly two positive numbers with the first less than the second: 1/1 and 3/2
    // are too large, 0/2 and -1/2 not positive, and the others lack a number, have one too many or
    // are not numeric.
    for (const wchar_t *bad : {L"1/1", L"0/2", L"3/2", L"3", L"1/2/3", L"a/2", L"/2", L"-1/2"})
        EXPECT_EQ(errorOf([&] { Orbek50FiscalPrinter::fractionalQuantity(bad); }), LIBRVK_ERROR_INVALID_QUANTITY)
            << std::string(bad, bad + std::wcslen(bad));
}

// Format 1.2 (the emulator's storage answers format version 4).
TEST(Orbek50Marked, UnderFormat12TheCodeGoesWithItsCheckResult)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    // The 15 set here is what must appear as the fourth field of the 6251 rows. No parameter of
    // the position carries it, so it can come only from the table.
    device.setMarkingTable(tableWith(CODE, 15));
    // A position with a marking code begins with 6251 and ends with 6252; one without uses 6241
    // and 6242, with the product code handed over by 6245 in between. The first field of 6251 is 0
    // for a usual position and 8 for the print-only form.
    putRows(link, {
        "fiscal 6251 0;2;1;15;0104600439931256215'9Ljd2Qo; 3030",
        "fiscal 6252 Milk;100;1;100;6;100;4; 3030",
        // the second position: code type 5 and a product identifier, print-only form
        "fiscal 6251 8;2;1;15;0104600439931256215'9Ljd2Qo;5;4600000000008; 3030",
        "fiscal 6252 Milk;100;1;100;6;100;4; 3030",
        "fiscal 6141 * 3030",
        "fiscal 6245 1;PC-1; 3030",
        "fiscal 6241 0; 3030",
        "fiscal 6242 Milk;100;1;100;6;100;4; 3030",
    });
    Utils::Properties output;
    struct Case {
        const char *name;
        std::function<void(Position &)> fill;
        int error;
    };
    const Case cases[] = {
        {"marked", [](Position &p) {
             // Processing mode 2 and planned status 1 become the second and third fields of 6251,
             // giving 0;2;1;15 with the table's result.
             p.text(LIBRVK_PARAM_MARKING_CODE, L"0104600439931256215'9Ljd2Qo")
                 .integer(LIBRVK_PARAM_MARKING_PROCESSING_MODE, 2)
                 .integer(2110, 1);
         }, 0},
        {"code type and product id", [](Position &p) {
             // The same two values, but with mode and status given the other way round as tag
             // number and named parameter. Either form is accepted and leads to the same fields.
             p.text(LIBRVK_PARAM_MARKING_CODE, L"0104600439931256215'9Ljd2Qo")
                 .integer(2102, 2)
                 .integer(LIBRVK_PARAM_MARKING_CODE_STATUS, 1)
                 .integer(LIBRVK_PARAM_MARKING_CODE_TYPE, 5)
                 .text(LIBRVK_PARAM_MARKING_PRODUCT_ID, L"4600000000008")
                 .integer(LIBRVK_PARAM_REGISTRATION_POSITION_FORM, LIBRVK_RPF_ONLY_PRINT);
         }, 0},
        {"no processing mode", [](Position &p) {
             p.text(LIBRVK_PARAM_MARKING_CODE, L"0104600439931256215'9Ljd2Qo").integer(2110, 1);
         }, LIBRVK_ERROR_NO_REQUIRED_PARAM},
        {"no planned status", [](Position &p) {
             p.text(LIBRVK_PARAM_MARKING_CODE, L"0104600439931256215'9Ljd2Qo").integer(2102, 2);
         }, LIBRVK_ERROR_NO_REQUIRED_PARAM},
        {"a code the table does not hold", [](Position &p) {
             p.text(LIBRVK_PARAM_MARKING_CODE, L"0104600439931256215'9Ljd2Qx").integer(2102, 2).integer(2110, 1);
         }, LIBRVK_ERROR_INVALID_MARKING_CODE},
        {"a code and tag 1162", [](Position &p) {
             // Tag 1162 would describe the product a second time beside the marking code, so the
             // pair is refused even though the code itself is in the table.
             p.text(LIBRVK_PARAM_MARKING_CODE, L"0104600439931256215'9Ljd2Qo").integer(2102, 2).integer(2110, 1).text(
                 1162, L"x");
         }, LIBRVK_ERROR_MARKING_CODE_CONFLICT},
        {"product code and fraction", [](Position &p) {
             // Without a marking code neither processing mode nor planned status is required.
             p.text(LIBRVK_PARAM_PRODUCT_CODE, L"PC-1").text(LIBRVK_PARAM_MARKING_FRACTIONAL_QUANTITY, L"1/4");
         }, 0},
        {"a fraction of 1/1", [](Position &p) { p.text(LIBRVK_PARAM_MARKING_FRACTIONAL_QUANTITY, L"1/1"); },
         LIBRVK_ERROR_INVALID_QUANTITY},
    };
    for (const Case &c : cases) {
        // A new position for each case, so parameters added by one do not reach the next.
        Position position;
        c.fill(position);
        EXPECT_EQ(registerPosition(device, position, output), c.error) << c.name;
    }
    output.reset();
}

TEST(Orbek50Marked, BelowFormat12TheCodeIsHandedToTheOpenPosition)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    // The 3334 row replaces the storage's own answer about its format, which puts the device below
    // 1.2. No marking table is set and the position names neither mode nor status, yet it must
    // pass: the code goes out in 6245, between the position's begin and end.
    putRows(link, {
        "fiscal 3334 - 3030 2;1.05;2;",
        "fiscal 6241 0; 3030",
        "fiscal 6245 1;0104600439931256215'9Ljd2Qo; 3030 KTN-42;",
        "fiscal 6242 Milk;100;1;100;6;100;4; 3030",
    });
    Utils::Properties output;
    Position marked;
    marked.text(LIBRVK_PARAM_MARKING_CODE, L"0104600439931256215'9Ljd2Qo");
    EXPECT_EQ(registerPosition(device, marked, output), 0);
    // The value comes from the answer to 6245, which returns KTN-42; the device gives it to the
    // caller as tag 1162.
    ASSERT_NE(output.getLast(1162), nullptr);
    EXPECT_EQ(Orbek50Fields::string(output.getLast(1162)->asArray()), "KTN-42");
    output.reset();
    // A product code alone, accepted under format 1.2 in the test above, is refused here.
    Position product;
    product.text(LIBRVK_PARAM_PRODUCT_CODE, L"PC-1");
    EXPECT_EQ(registerPosition(device, product, output), LIBRVK_ERROR_INVALID_NOMENCLATURE_TYPE);
    output.reset();
}
