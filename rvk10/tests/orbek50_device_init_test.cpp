// What initialising a protocol 5.0 register reads and moves: the generation of its firmware
// from the register's JSON description of itself, and the additional header and footer lines
// that older versions kept in the local settings, moved into the cache file.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <json/value.h>
#include <list>
#include <sstream>
#include <string>
#include <unistd.h>

#include "emulator_link.h"
#include "p50_device_test_support.h"
#include "fiscal_printer/assistant_cache.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;

TEST(Orbek50Init, TheFirmwareGenerationIsTheRegistersOwn)
{
    struct Case {
        const char *name;
        const char *row;  // the answer to 22h 41h at offset 0; null: the emulator's own ({"ver":2})
        unsigned generation;
    };
    const Case cases[] = {
        {"the emulator's own", nullptr, 2},
        {"another generation", "system 2241 0;* 3030 {\"ver\":5,\"features\":[1,2]};", 5},
        {"no generation in it", "system 2241 0;* 3030 {\"model\":69};", 0},
        {"not an object", "system 2241 0;* 3030 [5];", 0},
        {"no JSON", "system 2241 0;* 3030 ver=5;", 0},
        {"a register without the command", "system 2241 * 4233", 0},
    };
    for (const Case &c : cases) {
        std::vector<std::string> arguments;
        const std::string table = (std::filesystem::temp_directory_path() /
                                   ("rvk10-generation-" + std::to_string(::getpid()) + ".table")).string();
        if (c.row) {
            std::ofstream(table) << c.row << "\n";
            arguments = {"--table", table};
        }
        EmulatorDevice link(EmulatorDevice::Tcp, arguments);
        EXPECT_EQ(link.device().firmwareGenerationNumber(), c.generation) << c.name;
        std::filesystem::remove(table);
    }
}

TEST(Orbek50Init, HeaderAndFooterLinesOfOlderVersionsMoveToTheCacheFile)
{
    EmulatorDevice link;
    {
        Orbek50FiscalPrinter &device = link.device();
        device.writeJsonSetting(-1, Json::Value("Кафе «Ромашка»\nул. Мира, 1"));
        device.writeJsonSetting(-2, Json::Value("Спасибо!"));
        device.saveJsonSettings();
    }
    link.restart();
    const std::list<std::wstring> header = {L"Кафе «Ромашка»", L"ул. Мира, 1"};
    const std::list<std::wstring> footer = {L"Спасибо!"};
    EXPECT_EQ(link.device().headerLines(), header);
    EXPECT_EQ(link.device().footerLines(), footer);
    EXPECT_TRUE(link.device().readJsonSetting(-1).isNull());
    EXPECT_TRUE(link.device().readJsonSetting(-2).isNull());
    // The next start finds them in the cache file alone.
    std::ifstream saved(link.device().tablesFilePath());
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("\"-1\""), std::string::npos) << text;
    link.restart();
    EXPECT_EQ(link.device().headerLines(), header);
    EXPECT_EQ(link.device().footerLines(), footer);
}

// The local assistant reads the register's identity from the device's cache: filled and marked
// connected by the opening, not connected once the link is closed, connected again by the next
// read of the register.
TEST(Orbek50Init, TheAssistantFindsTheOpenRegisterConnected)
{
    EmulatorDevice link;
    FiscalPrinter::AssistantCache &cache = *link.device().assistantCache();
    const FiscalPrinter::AssistantCacheData state = cache.data();
    EXPECT_TRUE(cache.isEcrConnect());
    EXPECT_EQ(state.serialNumber, L"0149000000000001");
    EXPECT_EQ(state.realModel, 69);
    EXPECT_EQ(state.firmware, L"VL-EMU-69");
    EXPECT_EQ(state.mac, L"02:00:5E:10:00:01");
    EXPECT_EQ(state.uin, L"EMU0000000000001");
    EXPECT_EQ(state.fnSerialNumber, L"9999078900012345");
    cache.ecrDisconnect();
    EXPECT_FALSE(cache.isEcrConnect());
    bool shift = false;
    bool receipt = false;
    link.device().getStateForAssistant(shift, receipt);
    EXPECT_TRUE(cache.isEcrConnect());
}

// A register built into a host terminal comes back from its technological initialisation on
// its serial line, maybe at another speed: the link is opened again at the speeds in turn and
// the first that answers with a known model is kept as the BaudRate setting. (The emulator's
// terminal answers at any speed, so the configured one is found first.)
TEST(Orbek50Init, TheSerialLinkIsFoundAgainAfterTheInitialisation)
{
    EmulatorDevice link(EmulatorDevice::Serial, {}, testTimings(),
                        [](FiscalPrinter::Settings &settings) { settings.BaudRate = 57600; });
    link.device().restoreSerialLink();
    EXPECT_EQ(link.device().settings().BaudRate, 57600);
    bool shift = false;
    bool receipt = false;
    EXPECT_EQ(errorOf([&] { link.device().getStateForAssistant(shift, receipt); }), 0);
    // Over TCP there is no serial line to find again.
    EmulatorDevice tcp;
    tcp.device().restoreSerialLink();
    EXPECT_EQ(errorOf([&] { tcp.device().getStateForAssistant(shift, receipt); }), 0);
}

// One open, as the register sees it: the status is read (a receipt the register holds open is
// known to the device from then on, and a clock the register asks for is set) and the driver
// tells its version, without waiting for a command to fail first.
TEST(Orbek50Init, AnOpenReadsTheStatusAndTellsTheDriversVersion)
{
    const std::string base = std::string(::testing::TempDir()) + "/rvk10-open-" + std::to_string(::getpid());
    const std::string log = base + ".log";
    const std::string rows = base + ".table";
    // The register holds a sale receipt open (document state 1, being formed).
    std::ofstream(rows) << "fiscal 3031 - 3030 0;5;1;2;0;\n";
    {
        EmulatorDevice link(EmulatorDevice::Tcp, {"--log", log, "--table", rows});
        EXPECT_EQ(link.device().receiptType(), LIBRVK_RT_SELL);
    }
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    const std::string commands = text.str();
    const std::size_t status = commands.find("# command C3 30 31");
    const std::size_t serial = commands.find("# command C3 32 31");
    ASSERT_NE(serial, std::string::npos) << commands;
    EXPECT_LT(status, serial) << "the status is read before the serial number";
    EXPECT_NE(commands.find("# command C5 21 61"), std::string::npos) << "the driver's version";
    std::remove(log.c_str());
    std::remove(rows.c_str());
}
