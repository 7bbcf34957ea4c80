// The online firmware update of a protocol 5.0 register as the firmware updater drives it: the
// image goes over the system channel with progress reports, the register's new version is read
// after its restart, and a register that stays silent after the restart makes the update fail
// (never reported finished). Also the register's description for the update server and the
// refusals in an open document or shift.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "emulator_link.h"
#include "librvk10_constants.h"
#include "p50_device_test_support.h"
#include "utils/os_utils.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;

namespace {

// An image as the register checks it: F82C91F2h and its size (little-endian), then its code.
std::vector<std::uint8_t> checkedImage(std::uint32_t size)
{
    std::vector<std::uint8_t> image(size, 0x5A);
    const std::uint32_t head[2] = {0xF82C91F2u, size};
    for (int i = 0; i < 8; ++i)
        image[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(head[i / 4] >> (8 * (i % 4)));
    return image;
}

// The firmware updater's side: an image to flash and the calls the device made.
struct RecordingUpdater : IUpdaterWorker {
    std::vector<std::uint8_t> image = checkedImage(600);
    std::vector<std::wstring> calls;
    std::vector<double> progress;

    bool isNeedUpdateFW(const std::wstring &) override { return !image.empty(); }
    bool getFW(const std::wstring &, Utils::CmdBuf &out) override
    {
        out = Utils::CmdBuf(image);
        return true;
    }
    void startUpdate(const std::wstring &) override { calls.push_back(L"start"); }
    void sendUpdateStatus(const std::wstring &, double fraction, const std::wstring &) override
    {
        progress.push_back(fraction);
    }
    void finishUpdate(bool failed, const std::wstring &, const std::wstring &message) override
    {
        calls.push_back((failed ? L"failed: " : L"finished: ") + message);
    }
    void start() override {}
    void stop() override {}
};


}

TEST(Orbek50Update, AFlashedRegisterThatAnswersAgainFinishesTheUpdate)
{
    EmulatorDevice link(EmulatorDevice::Tcp, {}, updateTestTimings());
    Orbek50FiscalPrinter &device = link.device();
    RecordingUpdater updater;
    device.setUpdaterWorker(&updater);
    device.setUpdateTID(static_cast<std::uint64_t>(Utils::OSUtils::getCurrentTID()));
    EXPECT_EQ(errorOf([&] { device.forceUpdate(); }), 0);
    device.setUpdateTID(0);
    ASSERT_EQ(updater.calls.size(), 2u);
    EXPECT_EQ(updater.calls[0], L"start");
    EXPECT_EQ(updater.calls[1].rfind(L"finished: Обновление завершено. Версия ПО ККТ - ", 0), 0u) << updater.calls[1];
    // three blocks: one progress report at block 0, then the restart
    EXPECT_EQ(updater.progress, (std::vector<double>{0.0, 0.8}));
    const std::string printed = link.emulator().control("printed");
    EXPECT_NE(printed.find("ЗАПУЩЕНО ОБНОВЛЕНИЕ ПО ККТ"), std::string::npos);
    EXPECT_NE(printed.find("ЗАВЕРШЕНО"), std::string::npos);
    const std::string transfer = link.emulator().control("firmware");
    EXPECT_NE(transfer.find("\"path\":\"system\",\"blocks\":3,\"bytes\":600"), std::string::npos) << transfer;
    EXPECT_NE(transfer.find("\"ended\":true"), std::string::npos) << transfer;
}

TEST(Orbek50Update, ARegisterSilentAfterTheRestartFailsTheUpdate)
{
    EmulatorDevice link(EmulatorDevice::Tcp, {}, updateTestTimings());
    Orbek50FiscalPrinter &device = link.device();
    // The register restarts and stays silent far longer than the update waits.
    ASSERT_EQ(link.emulator().control("firmware silent 600"), "OK");
    RecordingUpdater updater;
    device.setUpdaterWorker(&updater);
    EXPECT_EQ(errorOf([&] { device.forceUpdate(); }), LIBRVK_ERROR_NO_CONNECTION);
    ASSERT_EQ(updater.calls.size(), 1u);
    EXPECT_EQ(updater.calls[0], L"start");
    EXPECT_EQ(link.emulator().control("printed").find("ЗАВЕРШЕНО"), std::string::npos);
}

TEST(Orbek50Update, NothingIsFlashedInAnOpenDocumentOrShiftOrWithoutAnImage)
{
    struct Case {
        const char *name;
        const char *status;
        int error;
    };
    const Case cases[] = {
        {"open receipt in an open shift", "fiscal 3031 - 3030 0;7;1;2;", LIBRVK_ERROR_DENIED_IN_OPENED_RECEIPT},
        {"open shift", "fiscal 3031 - 3030 0;7;0;0;", LIBRVK_ERROR_DENIED_IN_OPENED_SHIFT},
        {"shift over 24 hours", "fiscal 3031 - 3030 0;11;0;0;", LIBRVK_ERROR_DENIED_IN_OPENED_SHIFT},
    };
    for (const Case &c : cases) {
        EmulatorDevice link(EmulatorDevice::Tcp, {}, updateTestTimings());
        RecordingUpdater updater;
        link.device().setUpdaterWorker(&updater);
        putRows(link, {c.status});
        EXPECT_EQ(errorOf([&] { link.device().forceUpdate(); }), c.error) << c.name;
        EXPECT_TRUE(updater.calls.empty()) << c.name;
    }
    EmulatorDevice link(EmulatorDevice::Tcp, {}, updateTestTimings());
    RecordingUpdater updater;
    updater.image.clear();
    link.device().setUpdaterWorker(&updater);
    EXPECT_EQ(errorOf([&] { link.device().forceUpdate(); }), 0);
    EXPECT_TRUE(updater.calls.empty());
}

TEST(Orbek50Update, CallsOfOtherThreadsAreRefusedDuringTheUpdate)
{
    EmulatorDevice link(EmulatorDevice::Tcp, {}, updateTestTimings());
    Orbek50FiscalPrinter &device = link.device();
    device.setUpdateTID(static_cast<std::uint64_t>(Utils::OSUtils::getCurrentTID()) + 1);
    EXPECT_EQ(errorOf([&] { device.doGetStatusBytes(); }), LIBRVK_ERROR_DENIED_DURING_UPDATE);
    device.setUpdateTID(0);
    EXPECT_EQ(errorOf([&] { device.doGetStatusBytes(); }), 0);
}

TEST(Orbek50Update, TheRegisterIsDescribedForTheUpdateServer)
{
    EmulatorDevice link(EmulatorDevice::Tcp, {}, updateTestTimings());
    putRows(link, {"system 2231 1; 3030 CU-2.5;"});
    FiscalPrinter::Updater::IUpdaterBackend::DeviceInfo info;
    EXPECT_TRUE(link.device().fillDeviceInfo(info));
    EXPECT_EQ(info.platform, 2);
    EXPECT_EQ(info.model, 69);
    EXPECT_FALSE(info.id.empty());
    EXPECT_EQ(info.controlUnitVersion, L"CU-2.5");
    putRows(link, {"fiscal 3232 - 3432"});
    FiscalPrinter::Updater::IUpdaterBackend::DeviceInfo partial;
    EXPECT_FALSE(link.device().fillDeviceInfo(partial));
    EXPECT_FALSE(partial.id.empty());
}
