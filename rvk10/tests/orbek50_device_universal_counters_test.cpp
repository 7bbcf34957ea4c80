// The universal counters of the protocol 5.0 device against the emulated register: two layers
// (receipt type; VAT rate with the other rates counted together) written and read back, a sale
// counted in the cells of its positions, sums and quantities read from the cache or afresh, the
// refused layer values, and the reset.
#include <gtest/gtest.h>
#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "librvk10_constants.h"
#include "p50_device_test_support.h"
#include "protocol50/orbek50_universal_counters.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;

namespace UniversalCountersTest {

using Counters = Orbek50UniversalCounters;
using Method = void (Orbek50FiscalPrinter::*)(const Utils::Properties &, Utils::Properties &,
                                               const Utils::Properties &);

// A method with an input list; the driver error, the output list's values by id.
struct Call {
    int error = 0;
    std::vector<std::pair<int, std::wstring>> outputs;
};

Call call(Orbek50FiscalPrinter &device, Method method, const Parameters &input = Parameters())
{
    // The values are turned into text before output.reset() empties the list, so the result can be
    // compared after the properties are gone. The outputs keep their order, and the tests compare
    // id, value and order together.
    Call result;
    Utils::Properties output;
    result.error = errorOf([&] { (device.*method)(input.list, output, Utils::Properties()); });
    for (const Utils::Property *property : output)
        result.outputs.emplace_back(property->id(), shown(*property));
    output.reset();
    return result;
}

// Sets up the counter layout that the sale test relies on. The two layers get different flags on
// purpose: the receipt type layer never asks for the other values to be counted, while the tax
// layer takes its flags from the caller.
Call writeLayers(Orbek50FiscalPrinter &device, std::uint32_t taxFlags)
{
    Parameters input;
    input.integer(LIBRVK_PARAM_UC_LAYER_1, LIBRVK_UCL_RECEIPT_TYPE)
        .integer(LIBRVK_PARAM_UC_FLAGS_1, Counters::CALC_SUMS | Counters::CALC_QUANTITIES)
        .integer(LIBRVK_PARAM_UC_MASK_1, 0x0F)
        .integer(LIBRVK_PARAM_UC_LAYER_2, LIBRVK_UCL_TAX_TYPE)
        .integer(LIBRVK_PARAM_UC_FLAGS_2, taxFlags)
        .integer(LIBRVK_PARAM_UC_MASK_2, 0x03)
        .integer(LIBRVK_PARAM_UC_LAYER_3, LIBRVK_UCL_UNUSED)
        .integer(LIBRVK_PARAM_UC_LAYER_4, LIBRVK_UCL_UNUSED);
    return call(device, &Orbek50FiscalPrinter::writeUniversalCountersSettings, input);
}

// Layer values 1 to 3 (the fourth not given).
using Values = std::array<std::uint32_t, 3>;

// Reads one counter by its layer values, where 0 means that no value is given for the layer. With
// the layout of writeLayers the third value has to stay 0, because layer 3 is unused.
Call read(Orbek50FiscalPrinter &device, Method method, const Values &values)
{
    Parameters input;
    input.integer(LIBRVK_PARAM_UC_LAYER_VALUE_1, values[0])
        .integer(LIBRVK_PARAM_UC_LAYER_VALUE_2, values[1])
        .integer(LIBRVK_PARAM_UC_LAYER_VALUE_3, values[2]);
    return call(device, method, input);
}

// Registers one sale through the usual sequence of shift, receipt, positions, payment and close.
// The calls are not wrapped in errorOf, so an exception from one of them leaves this function and
// fails the test.
void sell(Orbek50FiscalPrinter &device)
{
    Utils::Properties output;
    Parameters shift;
    shift.text(1021, L"Кассир");
    device.openShift(shift.list, output, Utils::Properties());
    Parameters open;
    open.integer(LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_SELL).integer(1055, 1).text(1021, L"Кассир");
    device.openReceipt(open.list, output, Utils::Properties());
    // The position sums are 100 × 1 = 100, 50 × 2 = 100 and 10 × 1 = 10. Together they make the
    // 210 paid in cash below, so a changed price or quantity needs a changed payment and changed
    // expected counters.
    const std::vector<std::tuple<const wchar_t *, double, double, int>> positions = {
        {L"Борщ", 100, 1, LIBRVK_TAX_VAT20}, {L"Морс", 50, 2, LIBRVK_TAX_VAT10}, {L"Хлеб", 10, 1, LIBRVK_TAX_VAT0}};
    for (const auto &[name, price, quantity, tax] : positions) {
        Parameters position;
        position.text(LIBRVK_PARAM_COMMODITY_NAME, name)
            .real(LIBRVK_PARAM_PRICE, price)
            .real(LIBRVK_PARAM_QUANTITY, quantity)
            .integer(LIBRVK_PARAM_TAX_TYPE, static_cast<std::uint32_t>(tax));
        device.registration(position.list, output, Utils::Properties());
    }
    Parameters cash;
    cash.real(LIBRVK_PARAM_PAYMENT_SUM, 210).integer(LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_CASH);
    device.payment(cash.list, output, Utils::Properties());
    device.closeReceipt(Parameters().list, output, Utils::Properties());
    output.reset();
}

}

using namespace UniversalCountersTest;

// The order matters here: the layout is written before the sale so that the sale is counted, and
// the cache is filled after it so that the reads find its sums. The reset at the end then tells a
// cached value from a fresh one.
TEST(Orbek50UniversalCounters, ASaleIsCountedInTheCellsOfItsValues)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    // The two OTHERS flags give the tax layer a third cell beside the two rates of its mask. The
    // layout then has 4 × 3 = 12 cells, which is 96 bytes of sums and 48 bytes of quantities.
    const std::uint32_t allTax = Counters::CALC_SUMS | Counters::CALC_QUANTITIES | Counters::CALC_SUMS_OTHERS |
                                 Counters::CALC_QUANTITIES_OTHERS;
    ASSERT_EQ(writeLayers(device, allTax).error, 0);
    // A mask is shown as its four bytes with the lowest first, so 0x0F reads back as 0F000000.
    // Flags 3 are sums and quantities, and 15 adds both OTHERS flags. Unused layers are reported
    // too, with zeros.
    EXPECT_EQ(call(device, &Orbek50FiscalPrinter::readUniversalCountersSettings).outputs,
              (std::vector<std::pair<int, std::wstring>>{
                  {LIBRVK_PARAM_UC_LAYER_1, L"1"}, {LIBRVK_PARAM_UC_FLAGS_1, L"3"}, {LIBRVK_PARAM_UC_MASK_1, L"0F000000"},
                  {LIBRVK_PARAM_UC_LAYER_2, L"3"}, {LIBRVK_PARAM_UC_FLAGS_2, L"15"}, {LIBRVK_PARAM_UC_MASK_2, L"03000000"},
                  {LIBRVK_PARAM_UC_LAYER_3, L"0"}, {LIBRVK_PARAM_UC_FLAGS_3, L"0"}, {LIBRVK_PARAM_UC_MASK_3, L"00000000"},
                  {LIBRVK_PARAM_UC_LAYER_4, L"0"}, {LIBRVK_PARAM_UC_FLAGS_4, L"0"}, {LIBRVK_PARAM_UC_MASK_4, L"00000000"}}));
    // 4 receipt types × (2 rates + the others) cells of 8 and 4 bytes
    EXPECT_EQ(call(device, &Orbek50FiscalPrinter::queryUniversalCountersState).outputs,
              (std::vector<std::pair<int, std::wstring>>{{LIBRVK_PARAM_UC_VERSION, L"1"},
                                                         {LIBRVK_PARAM_UC_AVAILABLE_MEMORY, L"65536"},
                                                         {LIBRVK_PARAM_UC_USED_MEMORY_BY_SUMS, L"96"},
                                                         {LIBRVK_PARAM_UC_USED_MEMORY_BY_QUANTITIES, L"48"}}));

    sell(device);
    // the same layers again change nothing: the counts stay
    ASSERT_EQ(writeLayers(device, allTax).error, 0);
    // From here the reads are answered from this copy, which is why the sum is still 100 after the
    // reset further down.
    ASSERT_EQ(call(device, &Orbek50FiscalPrinter::cacheUniversalCounters).error, 0);

    struct Read {
        const char *name;
        Method method;
        Values values;
        // The driver error expected, or 0. A refused read is expected to give no output, which the
        // table writes as an empty value.
        int error;
        std::wstring value;
    };
    const auto sum = &Orbek50FiscalPrinter::readUniversalCounterSum;
    const auto quantity = &Orbek50FiscalPrinter::readUniversalCounterQuantity;
    std::vector<Read> reads;
    reads.push_back({"sales at 20 %", sum, {LIBRVK_RT_SELL, LIBRVK_TAX_VAT20, 0}, 0, L"100"});
    // Both rates lead to the same bit of the mask, so a sale made at 20 % is also found when asked
    // for at 18 %.
    reads.push_back({"18 % is the same cell", sum, {LIBRVK_RT_SELL, LIBRVK_TAX_VAT18, 0}, 0, L"100"});
    // The sum is the position's total, 50 × 2 = 100, not its unit price.
    reads.push_back({"sales at 10 %", sum, {LIBRVK_RT_SELL, LIBRVK_TAX_VAT10, 0}, 0, L"100"});
    // The position at 0 % has no bit in mask 0x03, so its 10 lands in the cell of the other rates.
    reads.push_back({"the other rates", sum, {LIBRVK_RT_SELL, Counters::OTHERS, 0}, 0, L"10"});
    // The quantity counter counts positions, not units: the drink was sold twice over in one
    // position and adds 1.
    reads.push_back({"positions at 10 %", quantity, {LIBRVK_RT_SELL, LIBRVK_TAX_VAT10, 0}, 0, L"1"});
    reads.push_back({"no returns", sum, {LIBRVK_RT_SELL_RETURN, LIBRVK_TAX_VAT20, 0}, 0, L"0"});
    // A rate that is counted among the others cannot be asked for by its own value; its sum is
    // reached through OTHERS alone.
    reads.push_back({"a rate the mask lacks", sum, {LIBRVK_RT_SELL, LIBRVK_TAX_VAT0, 0},
                     LIBRVK_ERROR_INVALID_UC_COUNTER, L""});
    reads.push_back({"no value on a counted layer", sum, {LIBRVK_RT_SELL, 0, 0}, LIBRVK_ERROR_INVALID_UC_COUNTER, L""});
    reads.push_back({"a value on an unused layer", sum, {LIBRVK_RT_SELL, LIBRVK_TAX_VAT20, 1},
                     LIBRVK_ERROR_INVALID_UC_COUNTER, L""});
    reads.push_back({"no value at all", quantity, {0, 0, 0}, LIBRVK_ERROR_INVALID_UC_COUNTER, L""});
    reads.push_back({"a receipt type without a bit", sum, {LIBRVK_RT_CLOSED + 3, LIBRVK_TAX_VAT20, 0},
                     LIBRVK_ERROR_INVALID_UC_COUNTER, L""});
    for (const Read &read : reads) {
        // The qualified name is needed because the loop variable read hides the function of the
        // same name.
        const Call result = UniversalCountersTest::read(device, read.method, read.values);
        EXPECT_EQ(result.error, read.error) << read.name;
        // A refused read has no outputs, and front() on an empty vector is undefined, so emptiness
        // is tested first.
        EXPECT_EQ(result.outputs.empty() ? L"" : result.outputs.front().second, read.value) << read.name;
    }

    // The reset empties the register's counters; the cache keeps what it read until cleared.
    ASSERT_EQ(call(device, &Orbek50FiscalPrinter::resetUniversalCounters).error, 0);
    EXPECT_EQ(read(device, sum, {LIBRVK_RT_SELL, LIBRVK_TAX_VAT20, 0}).outputs, (std::vector<std::pair<int, std::wstring>>{{LIBRVK_PARAM_SUM, L"100"}}));
    ASSERT_EQ(call(device, &Orbek50FiscalPrinter::clearUniversalCountersCache).error, 0);
    // With the cache cleared, the same read goes to the register and finds the emptied counter.
    EXPECT_EQ(read(device, sum, {LIBRVK_RT_SELL, LIBRVK_TAX_VAT20, 0}).outputs, (std::vector<std::pair<int, std::wstring>>{{LIBRVK_PARAM_SUM, L"0"}}));
}

// Works on the counters object alone, without a device: how a layer value becomes an index, how
// indexes become a cell number, and how a cell is read from memory.
TEST(Orbek50UniversalCounters, LayerValuesAndTheirCells)
{
    Counters counters;
    // Mask 0x12 has bits 1 and 4 set. For this layer value v belongs to bit v − 1, so the values 2
    // and 5 are counted one by one. The second layer's values are themselves bits, so mask 0x21
    // admits 1 and 32.
    counters.layers[0] = {LIBRVK_UCL_PRODUCT_TYPE, Counters::CALC_SUMS | Counters::CALC_SUMS_OTHERS, 0x12};
    counters.layers[1] = {LIBRVK_UCL_TAXATION_TYPE, Counters::CALC_SUMS, 0x21};
    // bits 1 and 4 of the first layer are indexes 0 and 1, the others 2
    EXPECT_EQ(counters.valueIndex(0, 2, false), 0u);
    EXPECT_EQ(counters.valueIndex(0, 5, false), 1u);
    EXPECT_EQ(counters.valueIndex(0, Counters::OTHERS, false), 2u);
    // Value 33 would need bit 32, one past the end of a 32-bit mask.
    EXPECT_EQ(errorOf([&] { counters.valueIndex(0, 33, false); }), LIBRVK_ERROR_INVALID_UC_COUNTER);
    // The last argument asks for quantities, and the first layer has flags for sums only.
    EXPECT_EQ(errorOf([&] { counters.valueIndex(0, 2, true); }), LIBRVK_ERROR_INVALID_UC_COUNTER);
    // Taxation 3 has two bits set, so it does not name a single value of the second layer.
    EXPECT_EQ(errorOf([&] { counters.valueIndex(1, 3, false); }), LIBRVK_ERROR_INVALID_UC_COUNTER);
    // taxation 32 (patent) is bit 5, the second of the layer: cell 1 × 2 + 1
    EXPECT_EQ(counters.cell({5, 32, 0, 0}, false), 3u);
    // The two lookups report an unknown key differently: a tag without a layer gives
    // UNKNOWN_LAYER, while a kind without a tag raises an error.
    EXPECT_EQ(Counters::kindOfTag(1199), LIBRVK_UCL_TAX_TYPE);
    EXPECT_EQ(Counters::kindOfTag(2), Counters::UNKNOWN_LAYER);
    EXPECT_EQ(errorOf([] { Counters::tagOfKind(10); }), LIBRVK_ERROR_INVALID_UC_TAG);
    // a cell outside the memory read is an internal error, a whole one reads
    counters.memory = Utils::CmdBuf(std::vector<unsigned char>{0x60, 0xE3, 0x16, 0, 0, 0, 0, 0});
    EXPECT_EQ(counters.sumAt(0).toDouble(), 1.5);
    // Cell 1 would take bytes 8 to 15, and the memory ends after byte 7.
    EXPECT_EQ(errorOf([&] { counters.sumAt(1); }), LIBRVK_ERROR_INCORRECT_DATA);
}
