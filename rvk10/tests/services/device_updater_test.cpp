// The protocol 5.0 device's own firmware updater against the update server's stand-in: an image
// the server orders flashed goes to the register and the outcome back to the server; a tampered
// image never reaches the register.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "emulator_link.h"
#include "p50_device_test_support.h"
#include "services/private_folder.h"
#include "services/standin_process.h"
#include "services/updater_worker.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;
using namespace ServicesTest;

namespace {

// 600 bytes as the register checks an image: F82C91F2h and the size (little-endian), then code.
std::string deviceUpdaterImageHex()
{
    // The signature F82C91F2h is spelled from its lowest byte, f2 91 2c f8, and 58 02 00 00 is
    // 0258h = 600, the length of the whole image with these eight bytes included.
    std::string hex = "f2912cf858020000";
    // Two hex digits make a byte, so 1200 digits are 600 bytes: 8 of header and 592 of filler.
    // Changing this length means changing the size in the header too.
    while (hex.size() < 1200)
        hex += "5a";
    return hex;
}

// Both texts must stand in the same line; finding them in two different requests does not count.
bool anyLineHas(const std::vector<std::string> &lines, const std::string &a, const std::string &b)
{
    for (const std::string &line : lines)
        if (line.find(a) != std::string::npos && line.find(b) != std::string::npos)
            return true;
    return false;
}

}

TEST(DeviceUpdater, TheServersImageIsFlashedAndATamperedOneRefused)
{
    StandInProcess server(UPDATE_STANDIN, {});
    if (!server.started())
        GTEST_SKIP() << "the update server stand-in did not start";
    const UpdaterSettings updaterSettings("device_updater_settings.json", server.port());

    EmulatorDevice link(EmulatorDevice::Tcp, {}, updateTestTimings());
    Orbek50FiscalPrinter &device = link.device();
    FiscalPrinter::Updater::UpdaterWorker *updater = device.firmwareUpdater();
    ASSERT_NE(updater, nullptr) << "the initialisation makes the device's updater";
    FiscalPrinter::Updater::IUpdaterBackend::DeviceInfo info;
    ASSERT_TRUE(device.fillDeviceInfo(info));
    const std::string id(info.id.begin(), info.id.end());
    ASSERT_FALSE(id.empty());

    ASSERT_EQ(server.control("offer " + id + " 2 \"5.9.0\" hex:" + deviceUpdaterImageHex()).back(), "OK");
    // Called directly on the test's thread, so the transfer and the status report can be checked
    // without waiting.
    updater->thread_routine();
    const std::string transfer = link.emulator().control("firmware");
    EXPECT_NE(transfer.find("\"blocks\":3,\"bytes\":600"), std::string::npos) << transfer;
    EXPECT_NE(transfer.find("\"ended\":true"), std::string::npos) << transfer;
    const std::vector<std::string> requests = server.control("requests");
    std::string record;
    for (const std::string &line : requests)
        record += line + "\n";
    EXPECT_TRUE(anyLineHas(requests, "/updateStatus", "Обновление завершено")) << record;

    // Clears the record of the first transfer; otherwise its three blocks would still be counted
    // after the second run.
    ASSERT_EQ(link.emulator().control("firmware reset").rfind("OK", 0), 0u);
    ASSERT_EQ(server.control("tamper on").back(), "OK");
    // A different version is offered this time, with an image that is well formed before the
    // server tampers with it.
    ASSERT_EQ(server.control("offer " + id + " 2 \"5.9.1\" hex:" + deviceUpdaterImageHex()).back(), "OK");
    updater->thread_routine();
    EXPECT_NE(link.emulator().control("firmware").find("\"blocks\":0"), std::string::npos)
        << "a tampered image is not flashed";
    // The refused image must not leave an update pending for this device.
    EXPECT_FALSE(updater->isNeedUpdateFW(info.id));
}
