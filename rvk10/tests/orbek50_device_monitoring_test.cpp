// What a protocol 5.0 register tells beyond its commands: the fixed capabilities of the family,
// the shift and document state the assistant asks for, and the record of settings that the
// monitoring collector sends (with the use of the receipt size, set when it is read).
#include <gtest/gtest.h>
#include <string>

#include "emulator_link.h"
#include "librvk10_constants.h"
#include "p50_device_test_support.h"
#include "utils/cache_fields.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;

TEST(Orbek50Identity, TheFamilysCapabilitiesAreReadWithoutACommand)
{
    EmulatorDevice link;
    Parameters none;
    Utils::Properties output;
    ASSERT_EQ(errorOf([&] { link.device().readModelFlags(none.list, output, Utils::Properties()); }), 0);
    const std::pair<int, std::wstring> expected[] = {
        {LIBRVK_PARAM_CAP_54FZ, L"true"},          {LIBRVK_PARAM_CAP_MANUAL_CLICHE_CONTROL, L"true"},
        {LIBRVK_PARAM_CAP_PAYMENTS_COUNT, L"10"},  {LIBRVK_PARAM_NEW_PLATFORM, L"true"},
        {LIBRVK_PARAM_CAP_DISABLE_PRINT_REPORTS, L"true"}, {LIBRVK_PARAM_DEVICE_PLATFORM_VERSION, L"50"},
    };
    for (const auto &[id, value] : expected) {
        const Utils::Property *property = output.getLast(id);
        ASSERT_NE(property, nullptr) << id;
        EXPECT_EQ(shown(*property), value) << id;
    }
    output.reset();
}

TEST(Orbek50Identity, TheAssistantSeesTheShiftAndTheOpenReceipt)
{
    EmulatorDevice link;
    bool shift = true;
    bool receipt = true;
    link.device().getStateForAssistant(shift, receipt);
    const bool shiftAtStart = shift;
    EXPECT_FALSE(receipt);
    Parameters open;
    Utils::Properties output;
    if (!shiftAtStart) {
        ASSERT_EQ(errorOf([&] { link.device().openShift(open.list, output, Utils::Properties()); }), 0);
    }
    Parameters sale;
    sale.integer(LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_SELL);
    ASSERT_EQ(errorOf([&] { link.device().openReceipt(sale.list, output, Utils::Properties()); }), 0);
    link.device().getStateForAssistant(shift, receipt);
    EXPECT_TRUE(shift);
    EXPECT_TRUE(receipt);
    Parameters none;
    link.device().cancelReceipt(none.list, output, Utils::Properties());
    link.device().getStateForAssistant(shift, receipt);
    EXPECT_FALSE(receipt);
    output.reset();
}

TEST(Orbek50Identity, TheMonitoringRecordHoldsTheMonitoredSettings)
{
    EmulatorDevice link(EmulatorDevice::Tcp, {}, testTimings(), [](FiscalPrinter::Settings &settings) {
        settings.MergeReceiptItems = 2;
        settings.AutoTimeSync = true;
    });
    ASSERT_EQ(link.emulator().control("setting 350 0"), "OK");
    Monitoring::DeviceSettings record = link.device().getMonitoringDeviceSettings();
    EXPECT_TRUE(record.mergeMarks);
    EXPECT_FALSE(record.mergeAll);
    EXPECT_TRUE(record.autoTimeSync);
    EXPECT_FALSE(record.receiptSize);
    EXPECT_EQ(record.values.size(), 36u);
    // 350 is kept by the register as 0 for "yes"; a file setting of the driver reads its default.
    EXPECT_EQ(record.values.at("350"), "1");
    EXPECT_EQ(record.values.at("253"), "1");
    EXPECT_EQ(record.values.count("184"), 1u);
    // Reading the receipt size is recorded, and the next record says so.
    link.device().readOutputPropertyEvent(LIBRVK_PARAM_RECEIPT_SUM);
    EXPECT_FALSE(link.device().getMonitoringDeviceSettings().receiptSize);
    link.device().readOutputPropertyEvent(LIBRVK_PARAM_RECEIPT_SIZE);
    EXPECT_TRUE(link.device().getMonitoringDeviceSettings().receiptSize);
}
