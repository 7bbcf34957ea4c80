// The estimate of a receipt's size in the fiscal storage.
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "services/fake_orbek50_device.h"
#include "services/orbek50_receipt_calculator.h"

using namespace ServicesTest;
using Rvk10::FiscalPrinter::Orbek::Orbek50ReceiptCalculator;

namespace {

// The register of these cases: registration values of 10, 12, 16, 1, 20 and 8 bytes and the
// cashier "Иванов" make an opening of 9 + 14 + 50 + 20 + 5 + 96 + 12 + 10 = 216 bytes.
constexpr std::uint32_t OPENED = 216;

// Just the lengths matter, so the buffers hold no meaningful bytes. Most values count as 4 bytes
// of header plus their length, such as 14 for tag 1048; tags 1018 and 1009 add their 12 and 20 to
// fixed parts of 38 and 76. The cashier's six letters count one byte each, plus 4.
void registered(FakeOrbek50Device &device)
{
    device.registration = {{1048, CmdBuf(10)}, {1018, CmdBuf(12)}, {1037, CmdBuf(16)},
                           {1036, CmdBuf(1)},  {1009, CmdBuf(20)}, {1187, CmdBuf(8)}};
    device.name = L"Иванов";
}

// One call on the calculator. An empty input function stands for an empty parameter list.
struct Step {
    enum Kind { Open, Item, Pay } kind;
    std::function<void(Params &)> input;
};

// An item of "Чай", 100.00 times 2: 10 + 7 + 17 for the name block, 6 for the price, 6 for
// the sum: 46 bytes besides its tax entry.
std::function<void(Params &)> tea(int taxType)
{
    // Money is counted in hundredths, in as few bytes as hold it: the price is 10000 and the sum
    // 20000, two bytes each, so both take 4 + 2 = 6.
    return [taxType](Params &p) {
        p.integer(LIBRVK_PARAM_TAX_TYPE, taxType).text(LIBRVK_PARAM_COMMODITY_NAME, L"Чай");
        p.real(LIBRVK_PARAM_PRICE, 100.0).real(LIBRVK_PARAM_QUANTITY, 2);
    };
}

// An item without a name: 27 bytes, then 5 for the price and 5 for the sum, as 100 hundredths fit
// in one byte. The first such item of a receipt adds 7 for its tax entry.
void plainItem(Params &p)
{
    p.integer(LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_NO).real(LIBRVK_PARAM_PRICE, 1.0).real(LIBRVK_PARAM_QUANTITY, 1);
}

// The size is the running total after the last step, not the share of that step.
struct Case {
    const char *name;
    bool withRegistration;
    std::vector<Step> steps;
    std::uint32_t size;
};

// Expected sizes are left as sums so that each term can be matched to a part of the document. What
// counts once per receipt shows up in the first item alone: the four teas add 66, 62, 53 and 46
// bytes.
const std::vector<Case> CASES = {
    {"opening counts registration data and cashier", true, {{Step::Open, {}}}, OPENED},
    {"opening takes the settlement place and optional tags of its input", true,
     {{Step::Open,
       [](Params &p) {
           // The four-letter place given here takes 4 + 4 = 8 bytes instead of the registered 12;
           // the other tags add 5 + 4, 3 + 4 and 1 + 4.
           p.text(1187, L"Кафе").text(1008, L"a@b.c").array(1256, hex({1, 2, 3})).integer(1125, 1);
       }}},
     OPENED - 12 + 8 + 9 + 7 + 5},
    {"unreadable registration parameters count 0 and no cashier nothing", false, {{Step::Open, {}}},
     9 + 4 + 38 + 4 + 4 + 76 + 4},
    {"a tax entry once per type, the reduced-rate block once per receipt", true,
     {{Step::Open, {}},
      {Step::Item, tea(LIBRVK_TAX_VAT22)},
      {Step::Item, tea(LIBRVK_TAX_VAT5)},
      {Step::Item, tea(LIBRVK_TAX_VAT10)},
      {Step::Item, tea(LIBRVK_TAX_VAT22)}},
     OPENED + (46 + 4 + 9 + 7) + (46 + 9 + 7) + (46 + 7) + 46},
    {"a free item adds 4 for its price and 4 for its sum", true,
     {{Step::Open, {}},
      {Step::Item,
       [](Params &p) { p.integer(LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_NO).real(LIBRVK_PARAM_PRICE, 0).real(LIBRVK_PARAM_QUANTITY, 1); }}},
     OPENED + 7 + 27 + 4 + 4},
    {"a position sum below 1 gives way to price times quantity", true,
     {{Step::Open, {}},
      {Step::Item,
       [](Params &p) {
           p.integer(LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_NO).real(LIBRVK_PARAM_PRICE, 1.5);
           // 0.4 is ignored and 1.5 times 3 gives 450 hundredths, two bytes, so the sum takes 6.
           p.real(LIBRVK_PARAM_QUANTITY, 3).real(LIBRVK_PARAM_POSITION_SUM, 0.4);
       }},
      {Step::Item,
       [](Params &p) {
           p.integer(LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_NO).real(LIBRVK_PARAM_PRICE, 1.5);
           // 700.00 is used as given: 70000 needs three bytes, so the sum takes 7.
           p.real(LIBRVK_PARAM_QUANTITY, 3).real(LIBRVK_PARAM_POSITION_SUM, 700.0);
       }}},
     OPENED + (7 + 27 + 5 + 6) + (27 + 5 + 7)},
    {"marked items: the marking block once, the fraction and the code each time", true,
     {{Step::Open, {}},
      {Step::Item,
       [](Params &p) {
           plainItem(p);
           // The code takes 30 + 4 = 34 bytes; the 20-byte code of the next item takes 24.
           p.array(LIBRVK_PARAM_MARKING_CODE, CmdBuf(30)).text(LIBRVK_PARAM_MARKING_FRACTIONAL_QUANTITY, L"1/2");
           p.text(LIBRVK_PARAM_PRODUCT_CODE, L"ABC");
       }},
      {Step::Item,
       [](Params &p) {
           plainItem(p);
           p.array(LIBRVK_PARAM_MARKING_CODE, CmdBuf(20));
       }}},
     OPENED + (7 + 5 + 23 + (4 + 7 + 10) + 34 + 7 + 27 + 5 + 5) + (23 + 24 + 27 + 5 + 5)},
    {"product codes without a marking code open their own block", true,
     {{Step::Open, {}},
      {Step::Item,
       [](Params &p) {
           plainItem(p);
           // The codes take 5 + 4 and 2 + 4 bytes inside a block that adds 4 of its own. The 23
           // bytes seen with a marking code do not appear.
           p.text(1302, L"12345").text(LIBRVK_PARAM_PRODUCT_CODE, L"AB").integer(LIBRVK_PARAM_MEASUREMENT_UNIT, 0);
       }}},
     OPENED + 7 + 5 + (4 + 9 + 6) + 27 + 5 + 5},
    {"optional item attributes", true,
     {{Step::Open, {}},
      {Step::Item,
       [](Params &p) {
           plainItem(p);
           // These add 9, 5, 5 and 7 bytes in this order; 1.0 counts as 100 hundredths, one byte.
           p.array(1260, CmdBuf(5)).integer(1222, 1).real(1229, 1.0).text(1230, L"643");
       }}},
     OPENED + 7 + 27 + 5 + 5 + 9 + 5 + 5 + 7},
    {"payments: the block once, the sum as money, the electronic details", true,
     {{Step::Open, {}},
      {Step::Pay, [](Params &p) { p.real(LIBRVK_PARAM_PAYMENT_SUM, 100.0); }},
      {Step::Pay,
       [](Params &p) { p.real(LIBRVK_PARAM_PAYMENT_SUM, 0.5).text(LIBRVK_PARAM_ELECTRONICALLY_ID, L"ID1"); }}},
     OPENED + (4 + 4 + 6 + 5) + (4 + 5 + 5 + 7)},
};

}

TEST(ReceiptCalculator, CountsEachPartOfTheDocument)
{
    for (const Case &c : CASES) {
        SCOPED_TRACE(c.name);
        FakeOrbek50Device device;
        if (c.withRegistration)
            registered(device);
        Orbek50ReceiptCalculator calculator(&device);
        for (const Step &step : c.steps) {
            Params input;
            // Calling an empty std::function would throw, and the plain opening steps have none.
            if (step.input)
                step.input(input);
            if (step.kind == Step::Open)
                calculator.openReceipt(input.list);
            else if (step.kind == Step::Item)
                calculator.registration(input.list);
            else
                calculator.payment(input.list);
        }
        EXPECT_EQ(calculator.currentSize(), c.size);
    }
}

TEST(ReceiptCalculator, NewReceiptStartsAfreshWithTheFirstRegistrationData)
{
    FakeOrbek50Device device;
    registered(device);
    Orbek50ReceiptCalculator calculator(&device);
    Params none, item;
    tea(LIBRVK_TAX_VAT22)(item);
    calculator.openReceipt(none.list);
    calculator.registration(item.list);
    // 66 is the 46 bytes of the tea plus 4 + 9 + 7 that count at the first such item.
    ASSERT_EQ(calculator.currentSize(), OPENED + 66);

    // The register's data changes: the same calculator keeps the lengths it read first, and
    // the one-time blocks count again in the next receipt.
    device.registration[1048] = CmdBuf(100);
    // Opening again drops the old total without a call to reset(). Had the new 100-byte value been
    // read, the size would be 90 bytes larger.
    calculator.openReceipt(none.list);
    calculator.registration(item.list);
    EXPECT_EQ(calculator.currentSize(), OPENED + 66);
    calculator.reset();
    EXPECT_EQ(calculator.currentSize(), 0u);
}

TEST(ReceiptCalculator, SizesAndPercentages)
{
    // The pairs sit on both sides of the byte limits. Zero needs no bytes at all, which is why a
    // free item pays just the 4 header bytes for its price.
    const std::vector<std::pair<std::uint64_t, std::uint32_t>> vln = {
        {0, 0}, {1, 1}, {255, 1}, {256, 2}, {65535, 2}, {65536, 3}, {0xFFFFFFFFull, 4}, {~0ull, 8}};
    for (const auto &[value, size] : vln)
        EXPECT_EQ(Orbek50ReceiptCalculator::vlnSize(value), size) << value;
    // 30720 bytes are 100 percent. Fractions are cut off and the result is at least 1: 307 falls
    // just short of 1 percent and still gives 1, 615 gives 2. There is no upper limit at 100, and
    // for the largest size the multiplication by 100 no longer fits in 32 bits.
    const std::vector<std::pair<std::uint32_t, int>> percent = {
        {0, 1}, {200, 1}, {307, 1}, {308, 1}, {615, 2}, {15360, 50}, {30720, 100}, {61440, 200}, {0xFFFFFFFFu, 13981013}};
    for (const auto &[size, expected] : percent)
        EXPECT_EQ(Orbek50ReceiptCalculator::percentOf(size), expected) << size;
}
