// The protocol 2.x device's own firmware updater against the update server's stand-in and the
// emulator's 2.x mode: an image the server orders flashed at once goes to the register with the
// register's data kept around it, and the outcome goes back to the server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "orbek25/orbek25_fiscal_printer.h"
#include "p2x_bench.h"
#include "p2x_emulator.h"
#include "services/private_folder.h"
#include "services/standin_process.h"
#include "services/updater_worker.h"

using Info = Rvk10::FiscalPrinter::Updater::IUpdaterBackend::DeviceInfo;

TEST(Orbek25UpdaterOnServer, AnOrderedImageIsFlashedAndTheServerToldTheOutcome)
{
    ServicesTest::StandInProcess server(UPDATE_STANDIN, {});
    if (!server.started())
        GTEST_SKIP() << "the update server stand-in did not start";
    P2x::OnEmulator<> on;
    if (on.control("beep-2x").rfind("!", 0) == 0)
        GTEST_SKIP() << "the emulator's 2.x mode lacks the beep 88h of the warning slip";
    const ServicesTest::UpdaterSettings updaterSettings("p2x_updater_settings.json", server.port());

    Rvk10::FiscalPrinter::Updater::UpdaterWorker *updater = on.device->firmwareUpdater();
    ASSERT_NE(nullptr, updater) << "the device makes its updater";
    Info info;
    ASSERT_TRUE(on.device->fillDeviceInfo(info));
    const std::string id(info.id.begin(), info.id.end());
    ASSERT_FALSE(id.empty());

    const std::string pictures = on.control("pictures-2x");
    ASSERT_EQ("OK", server.control("offer " + id + " 2 \"3.1.0\" 500").back());
    updater->thread_routine();

    const std::string firmware = on.control("firmware");
    EXPECT_NE(std::string::npos, firmware.find("\"bytes\":500")) << firmware;
    EXPECT_NE(std::string::npos, firmware.find("\"ended\":true")) << firmware;
    EXPECT_EQ(pictures, on.control("pictures-2x"));
    std::string record;
    bool registered = false, progress = false, finished = false;
    for (const std::string &line : server.control("requests")) {
        record += line + "\n";
        registered = registered || (line.find("/registerInstance") != std::string::npos && line.find("\"platform\": 1") != std::string::npos) ||
                     (line.find("/registerInstance") != std::string::npos && line.find("\"platform\":1") != std::string::npos);
        progress = progress || (line.find("/updateStatus") != std::string::npos && line.find("Сохранение картинок") != std::string::npos);
        finished = finished || (line.find("/updateStatus") != std::string::npos && line.find("Обновление завершено") != std::string::npos);
    }
    EXPECT_TRUE(registered) << record;
    EXPECT_TRUE(progress) << record;
    EXPECT_TRUE(finished) << record;
    EXPECT_FALSE(updater->isNeedUpdateFW(info.id)) << "the cache emptied";
    // The update's mark is gone: this thread talks to the register again.
    EXPECT_EQ(0, P2x::errorOf([&] { on.device->doModeQuery(-1); }));
}
