// The device services on a protocol 5.0 device object linked to the register emulator.
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include <string>

#include "emulator_link.h"
#include "librvk10_constants.h"
#include "p50_device_test_support.h"
#include "services/fake_orbek50_device.h"
#include "services/orbek50_device_access.h"
#include "services/orbek50_device_services.h"
#include "services/orbek50_fn_quantity_counters_report.h"
#include "services/orbek50_fwversion_info.h"
#include "services/orbek50_nonfiscal_emulator.h"
#include "services/orbek50_receipt_calculator.h"

using namespace Rvk10::FiscalPrinter::Orbek;

// Scripts the register's answers first, then builds each service on the same access object and
// compares what it makes of them.
TEST(DeviceAccess, ServicesReachTheRegisterThroughTheDevice)
{
    EmulatorDevice link;
    Orbek50DeviceAccess access(link.device());
    putRows(link, {"fiscal 3232 - 3030 Orbek;x;5.9.0;1.2.3;5.9.1-rc1;1.0.0;", "fiscal 3234 1; 3030 1;1;",
                   "fiscal 3437 \\x00; 3030 \\x07\\x00\\x2E\\x00\\x00\\x00\\x0A\\x00\\x00\\x00\\x0B\\x00\\x00\\x00"
                   "\\x0C\\x00\\x00\\x00\\x0D\\x00\\x00\\x00\\x06\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x01\\x00\\x00"
                   "\\x00\\x02\\x00\\x00\\x00\\x03\\x00\\x00\\x00;"});

    Orbek50FwVersionInfo versions(&access);
    EXPECT_EQ(versions.firmware().asString(), L"5.9.1-rc1");
    // The version becomes one number with three digits for each lower part: 5.9.0 gives 5 *
    // 1000000 + 9 * 1000 + 0 = 5009000.
    EXPECT_EQ(versions.etalon().asNumber(), 5009000);
    EXPECT_TRUE(versions.isFirmwareDebug());

    Orbek50FnQuantityCountersReport counters(&access, 0);
    // A report is read in order: beginReport() fills the header parameters, then each nextRecord()
    // call gives one receipt type.
    ServicesTest::Params header;
    ASSERT_EQ(errorOf([&] { counters.beginReport(header.list); }), 0);
    EXPECT_EQ(header.get(LIBRVK_PARAM_SHIFT_NUMBER)->asInteger(), 7u);
    EXPECT_EQ(header.get(LIBRVK_PARAM_RECEIPTS_COUNT)->asInteger(), 46u);
    ServicesTest::Params last;
    // Four steps lead to the buy-return record; the three before it are only required to succeed.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(errorOf([&] { counters.nextRecord(last.list); }), 0);
    EXPECT_EQ(last.get(LIBRVK_PARAM_RECEIPT_TYPE)->asInteger(), static_cast<unsigned>(LIBRVK_RT_BUY_RETURN));
    EXPECT_EQ(last.get(LIBRVK_PARAM_RECEIPTS_COUNT)->asInteger(), 13u);
    EXPECT_EQ(last.get(LIBRVK_PARAM_CORRECTIONS_COUNT)->asInteger(), 3u);

    // A registered register: the non-fiscal answers step aside.
    Orbek50NonFiscalEmulator emulator(&access);
    EXPECT_FALSE(emulator.isAvailable());
    // Compared with the device's own getters, so the test does not depend on the emulator's serial
    // number or model.
    EXPECT_EQ(access.serialNumber(), link.device().getSerialNumber());
    EXPECT_EQ(access.deviceModel(), link.device().getDeviceModel());

    // The receipt estimate reads the registration data of the register.
    Orbek50ReceiptCalculator calculator(&access);
    ServicesTest::Params none;
    calculator.openReceipt(none.list);
    // The fixed part of an opened receipt comes to 139 bytes; the loop below adds the sizes of the
    // values that depend on the registration.
    std::uint32_t expected = 9 + 4 + 38 + 4 + 4 + 76 + 4;
    // The code errorOf() returns is ignored here: a tag whose read fails adds nothing to the
    // expected size.
    for (int tag : {1048, 1018, 1037, 1036, 1009, 1187})
        errorOf([&] { expected += static_cast<std::uint32_t>(access.registrationParam(tag).size()); });
    EXPECT_EQ(calculator.currentSize(), expected);
    // Without this check the equality above would also hold if all six tags came back empty, with
    // both sides at 139.
    EXPECT_GT(calculator.currentSize(), 9u + 4 + 38 + 4 + 4 + 76 + 4);

    // Receives the register's own answer code, which is separate from the driver error that
    // errorOf() returns.
    int code = 0;
    EXPECT_EQ(errorOf([&] { access.runCommand(100, '0', '1', {}, code, -1, false, true); }),
              LIBRVK_ERROR_NOT_SUPPORTED);
    // The same call with another command number goes through, so the refusal above comes from the
    // command and not from the other arguments.
    EXPECT_EQ(errorOf([&] { access.runCommand(195, '0', '1', {}, code, -1, false, true); }), 0);
    // 0x3030 is two ASCII zeros, 0x30 each.
    EXPECT_EQ(code, 0x3030) << "the register's success code";
}

// Goes through the services object the device itself owns, in the order a receipt takes, and
// switches the emulated register to non-fiscal mode last because the earlier checks need it
// registered.
TEST(DeviceAccess, DeviceOperationsHandOverToTheirServices)
{
    EmulatorDevice link;
    Orbek50DeviceServices &services = link.device().services();
    ServicesTest::Params none, output;

    // A registered register answers storage queries itself.
    ServicesTest::Params query;
    query.integer(LIBRVK_PARAM_FN_DATA_TYPE, LIBRVK_FNDT_REG_INFO);
    // False with an empty output leaves the query to the register; true, as at the end of this
    // test, means the service has filled the output itself.
    EXPECT_FALSE(services.queryFNData(query.list, output.list, none.list));
    EXPECT_TRUE(output.ids().empty());

    // Each receipt operation reports the running estimate.
    ServicesTest::Params item, payment;
    item.integer(LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_NO).real(LIBRVK_PARAM_PRICE, 1.0).real(LIBRVK_PARAM_QUANTITY, 1);
    payment.real(LIBRVK_PARAM_PAYMENT_SUM, 1.0);
    ServicesTest::Params opened, registered, paid;
    // The estimate is carried from call to call, so the three calls must keep this order. Each
    // gets its own output list, which keeps the intermediate sizes for comparison.
    services.receiptOpened(none.list, opened.list);
    services.itemRegistered(item.list, registered.list);
    services.paymentAdded(payment.list, paid.list);
    const std::vector<int> sizeOutputs = {LIBRVK_PARAM_RECEIPT_SIZE, LIBRVK_PARAM_RECEIPT_PERCENTAGE_SIZE};
    EXPECT_EQ(opened.ids(), sizeOutputs);
    EXPECT_EQ(paid.ids(), sizeOutputs);
    const std::uint32_t start = opened.get(LIBRVK_PARAM_RECEIPT_SIZE)->asInteger();
    // The item adds 7 + 27 + 5 + 5 = 44 bytes to the size at opening.
    EXPECT_EQ(registered.get(LIBRVK_PARAM_RECEIPT_SIZE)->asInteger(), start + 7 + 27 + 5 + 5);
    // The 44 is the item's share from the line above; the payment adds 4 + 4 + 5 + 5 = 18, so the
    // receipt ends at start + 62.
    EXPECT_EQ(paid.get(LIBRVK_PARAM_RECEIPT_SIZE)->asInteger(), start + 44 + 4 + 4 + 5 + 5);
    EXPECT_EQ(paid.get(LIBRVK_PARAM_RECEIPT_PERCENTAGE_SIZE)->asInteger(), 1u);

    ServicesTest::Params counters, settings;
    counters.integer(LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_FN_UNSENT_DOCS_COUNTERS);
    settings.integer(LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_SETTINGS);
    // The caller owns the report, hence the unique_ptr around it. A records type the services do
    // not handle, such as the settings, gives a null pointer instead of an error.
    EXPECT_NE(std::unique_ptr<Rvk10::FiscalPrinter::AbstractReport>(services.createReport(counters.list)), nullptr);
    EXPECT_EQ(std::unique_ptr<Rvk10::FiscalPrinter::AbstractReport>(services.createReport(settings.list)), nullptr);

    // The register switched to non-fiscal mode: the placeholder registration data answers.
    putRows(link, {"fiscal 3031 - 3030 0;64;0;0;"});
    EXPECT_TRUE(services.nonFiscalMode());
    ServicesTest::Params placeholder;
    // The very query that was declined above is now answered, so the mode is not fixed when the
    // device is linked.
    EXPECT_TRUE(services.queryFNData(query.list, placeholder.list, none.list));
    EXPECT_EQ(placeholder.get(1209)->asInteger(), 110u);
}
