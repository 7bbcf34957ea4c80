// The protocol 5.0 channels against the register emulator, over TCP and over a pseudo
// terminal: a query on every channel, acknowledgements, the conversion of device result
// codes, and the recovery from dropped, damaged, split and late frames, device reports, a
// rebooted register and a register that is switched off.
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "debug_log.h"
#include "emulator_link.h"
#include "fiscal_printer/transport_exceptions.h"
#include "protocol50/orbek50_fields.h"
#include "transports/orbek50_boot_transport.h"
#include "transports/orbek50_errors.h"
#include "transports/orbek50_fiscal_transport.h"
#include "transports/orbek50_low_transport.h"
#include "transports/orbek50_minipos_transport.h"
#include "transports/orbek50_simple_transport.h"
#include "transports/orbek50_system_transport.h"
#include "transports/orbek50_tr_app_transport.h"
#include "transports/tcp_port.h"
#include "transports/transport_exception.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/need_recreate_driver.h"
#include "utils/os_utils.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;
using Bytes = std::vector<unsigned char>;

namespace {

Bytes text(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

// The answer data after the result code, as text.
std::string dataOf(const Bytes &answer)
{
    return answer.size() > 2 ? std::string(answer.begin() + 2, answer.end()) : std::string();
}

const Bytes FIRMWARE = Orbek50Fields::command("22", {});
const std::string FIRMWARE_ANSWER = "69;7410;1;0;VL-EMU-69;0;";

// A frame count of the emulator ("stats" answer), by name.
long statistic(EmulatorProcess &emulator, const std::string &name)
{
    const std::string stats = emulator.control("stats");
    const std::size_t at = stats.find(name + "=");
    return at == std::string::npos ? -1 : std::stol(stats.substr(at + name.size() + 1));
}

// The register answers the firmware query with a device code: the driver error it becomes.
void expectConversion(EmulatorDevice &link, int deviceCode, int driverCode, const std::wstring &description)
{
    char command[48];
    std::snprintf(command, sizeof command, "error fiscal 3232 %04X", deviceCode);
    ASSERT_EQ(link.emulator().control(command), "OK");
    try {
        link.device().runCommand(link.device().fiscal(), FIRMWARE);
        ADD_FAILURE() << std::hex << deviceCode;
    } catch (const Utils::Exception &e) {
        EXPECT_EQ(e.code(), driverCode) << std::hex << deviceCode;
        EXPECT_EQ(e.extendedCode(), deviceCode);
        EXPECT_EQ(e.description(), description) << std::hex << deviceCode;
    }
}

void queryPerChannel(EmulatorDevice &link)
{
    auto &device = link.device();
    ASSERT_EQ(link.emulator().control("answer minipos 3131 - 3030 ready;"), "OK");
    ASSERT_EQ(link.emulator().control("answer boot 3130 - 3030 boot\\s1;"), "OK");
    ASSERT_EQ(link.emulator().control("answer raw:D0 0102 - 3030 \\x03\\x04"), "OK");
    const Bytes size = device.trApp()->query({0xA9, 0xA9, '1', '9', '5'}, 1000, 0);
    EXPECT_EQ(std::string(size.begin(), size.end()), "1024;");
    EXPECT_EQ(dataOf(device.fiscal()->query(FIRMWARE, 1000, 0)), FIRMWARE_ANSWER);
    EXPECT_EQ(dataOf(device.system()->query(Orbek50Fields::command("\"1", {"1"}), 1000, 0)), "1.4;");
    EXPECT_EQ(dataOf(device.miniPos()->query(Orbek50Fields::command("11", {}), 1000, 0)), "ready;");
    const Bytes boot = device.boot()->query(Orbek50Fields::command("10", {}), 1000, 0);
    EXPECT_EQ(std::string(boot.begin(), boot.end()), "boot 1;");
    EXPECT_EQ(device.simple(0xD0)->query({0x01, 0x02}, 1000, 0), (Bytes{0x03, 0x04}));
    EXPECT_EQ(device.fiscal()->lastError(), 0x3030);
}

}

TEST(Orbek50Channels, InitialisationIdentifiesTheRegisterOverTcp)
{
    EmulatorDevice link;
    auto &device = link.device();
    EXPECT_TRUE(device.isOpened());
    EXPECT_EQ(device.identifiedModel(), 69);
    EXPECT_EQ(device.getSerialNumber(), L"0149000000000001");
    EXPECT_TRUE(device.threadStatusSupported());
    EXPECT_EQ(device.fiscalMaxPacketSize(), 1024);
    EXPECT_EQ(device.lowTransport()->maxFrameSize(), 2048);
    EXPECT_EQ(device.firmwareConfiguration(), L"VL-EMU-69");
    EXPECT_EQ(device.componentVersion(), L"1.4");
    EXPECT_FALSE(device.lowTransport()->isRequestAckMode()) << "TCP keeps the integrity itself";
}

TEST(Orbek50Channels, AQueryOnEveryChannelOverTcp)
{
    EmulatorDevice link;
    queryPerChannel(link);
}

TEST(Orbek50Channels, AQueryOnEveryChannelOverASerialLineWithAcknowledgements)
{
    const std::string log = std::string(::testing::TempDir()) + "/emulator-serial-" + std::to_string(::getpid()) + ".log";
    {
        EmulatorDevice link(EmulatorDevice::Serial, {"--no-tcp", "--log", log});
        EXPECT_TRUE(link.device().lowTransport()->isRequestAckMode());
        queryPerChannel(link);
    }
    std::ifstream in(log);
    std::stringstream lines;
    lines << in.rdbuf();
    // The host's frames ask for acknowledgements (flags 44h), and the register acknowledges a
    // fiscal frame (flags 42h, empty) before answering it.
    EXPECT_NE(lines.str().find(" 01 C3 44 "), std::string::npos);
    EXPECT_NE(lines.str().find(" C3 01 42 "), std::string::npos);
    std::remove(log.c_str());
}

TEST(Orbek50Channels, DeviceResultCodesBecomeDriverErrors)
{
    EmulatorDevice link;
    auto &device = link.device();
    // Every row of the conversion table, through the register's answer.
    for (std::size_t i = 0; i < Orbek50ErrorTables::errorCount; ++i) {
        const ErrorMapping &row = Orbek50ErrorTables::errors[i];
        if (row.deviceCode != 0 && row.deviceCode != 0x3030 && row.deviceCode != 0x6131 && row.deviceCode != 0x613B)
            expectConversion(link, row.deviceCode, row.driverCode, row.text);
    }
    // The ranges and special codes.
    struct Case {
        int device;
        int driver;
        const wchar_t *description;
    };
    const Case cases[] = {
        {0x3305, LIBRVK_ERROR_SCRIPT, L"Ошибка скриптового движка ККТ (5)"},
        {0x3380, LIBRVK_ERROR_INVALID_SCRIPT_NUMBER, L""},
        {0x4801, 1001, L"Ошибка скрипта ККТ (4801h)"},
        {0x7005, LIBRVK_ERROR_FISCAL_PROPERTY_WRITE, L"Ошибка программирования реквизита 1005"},
        {0x7105, LIBRVK_ERROR_FISCAL_PROPERTY_WRITE, L"Ошибка программирования реквизита 1261"},
        {0x7405, LIBRVK_ERROR_FISCAL_PROPERTY_WRITE, L"Ошибка программирования реквизита 2005"},
        {0x3445, LIBRVK_ERROR_FN_TIMEOUT, L"Исчерпан ресурс ожидания передачи сообщения"},
        {0x3432, LIBRVK_ERROR_FN_INVALID_STATE, L""},
        {0x1234, LIBRVK_ERROR_UNKNOWN, L"Неизвестная ошибка (1234h)"},
    };
    for (const Case &c : cases)
        expectConversion(link, c.device, c.driver, c.description);
    // A bare "not allowed now" is explained by the register's status (no fault, no document).
    ASSERT_EQ(link.emulator().control("error fiscal 3232 6131"), "OK");
    try {
        device.runCommand(device.fiscal(), FIRMWARE);
        ADD_FAILURE() << "6131h refused nothing";
    } catch (const Utils::Exception &e) {
        EXPECT_EQ(e.code(), LIBRVK_ERROR_INVALID_MODE);
    }
    // A command the register has no answer for, and the answer as it is with the flag.
    EXPECT_THROW(device.runCommand(device.fiscal(), Orbek50Fields::command("99", {})), Utils::Exception);
    const Bytes any = device.fiscal()->query(Orbek50Fields::command("99", {}), 1000,
                                             Orbek50AppTransport::QUERY_ACCEPT_ANY_RESULT);
    EXPECT_EQ(device.fiscal()->lastError(), 0x4233);
    EXPECT_EQ(any, (Bytes{0x33, 0x42}));
    EXPECT_NO_THROW(convertAndThrowError_50(0x3030));
    EXPECT_NO_THROW(convertAndThrowError_50(0));
}

TEST(Orbek50Channels, TextsOfDeviceCodeFamilies)
{
    EXPECT_EQ(fnErrorText_50(0), L"Ошибок нет");
    EXPECT_EQ(fnErrorText_50(0x3498), L"Ожидание перезагрузки ФН");
    EXPECT_EQ(ofdErrorText_50(8), L"Неизвестная ошибка");
    EXPECT_EQ(ofdErrorText_50(14), L"Ошибка обработки документа");
    EXPECT_EQ(networkErrorText_50(0x3632), L"Ошибка соединения с сервером ИСМ");
    EXPECT_EQ(transportErrorText_50(0x4134), L"Ошибка CRC пакета");
    EXPECT_EQ(transportErrorText_50(0x4139), L"Неизвестная ошибка");
}

TEST(Orbek50Channels, LostDamagedSplitAndLateFramesAreRecovered)
{
    EmulatorDevice link;
    auto &emulator = link.emulator();
    auto *fiscal = link.device().fiscal();
    struct Case {
        const char *fault;
        int timeoutMs;
    };
    const Case cases[] = {
        {"drop 1", 300},          // the command never reached the register: thread status, repeat, send again
        {"drop-answer 1", 300},   // the answer was lost: a repeat request brings it
        {"corrupt 1", 300},       // the answer came damaged: it is dropped and asked for again
        {"split 3 5 1", 1000},    // the answer came in pieces
        {"delay 900 1", 300},     // the answer is late: the register says it is still executing
        {"transport-error 4137 2", 1000},  // receiver busy twice: sent again
        {"transport-error 4134 1", 1000},  // the register got a damaged frame: sent again
        {"transport-error 4133 1", 1000},  // transport buffer overflow: sent again
    };
    for (const Case &c : cases) {
        ASSERT_EQ(emulator.control(c.fault).substr(0, 2), "OK") << c.fault;
        EXPECT_EQ(dataOf(fiscal->query(FIRMWARE, c.timeoutMs, 0)), FIRMWARE_ANSWER) << c.fault;
        EXPECT_EQ(emulator.control("clear"), "OK");
    }
    EXPECT_EQ(dataOf(fiscal->query(FIRMWARE, 1000, 0)), FIRMWARE_ANSWER);
}

TEST(Orbek50Channels, AnAnswerOfThePreviousCommandIsPassedOverAndTheCommandIsNotSentAgain)
{
    EmulatorDevice link;
    auto &emulator = link.emulator();
    auto *fiscal = link.device().fiscal();
    // A command the register answers late, so that the answer of the command before can come
    // in between (doubled on the wire): a repeatable query, and one that must never go twice.
    ASSERT_EQ(emulator.control("answer fiscal 5A5A - 3030 made;"), "OK");
    struct Case {
        const char *name;
        Bytes command;
        const char *delay;
        std::string answer;
    };
    const Case cases[] = {
        {"a query", FIRMWARE, "delay-answer-to fiscal 3232 600", FIRMWARE_ANSWER},
        {"a command never sent twice", Orbek50Fields::command("ZZ", {}), "delay-answer-to fiscal 5A5A 600", "made;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fiscal->isNoRepeat(c.command) == (c.command != FIRMWARE));
        EXPECT_EQ(dataOf(fiscal->query(FIRMWARE, 1000, 0)), FIRMWARE_ANSWER);
        // Packing takes the next answer id: the command before had the one below it, the
        // command under test gets the one above it.
        int skipped = 0;
        fiscal->pack(FIRMWARE, 0, skipped);
        const int previous = (skipped + 255) % 256;
        ASSERT_EQ(emulator.control(c.delay), "OK");
        const long before = statistic(emulator, "queries");
        auto answer = std::async(std::launch::async, [&] { return fiscal->query(c.command, 3000, 0); });
        for (int i = 0; i < 1000 && statistic(emulator, "queries") == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        char stale[64];
        std::snprintf(stale, sizeof stale, "send fiscal %02X 30 30 36 39 3B", previous);
        ASSERT_EQ(emulator.control(stale), "OK");
        try {
            EXPECT_EQ(dataOf(answer.get()), c.answer);
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(statistic(emulator, "queries"), before + 1) << "the command went to the register once";
        EXPECT_EQ(emulator.control("clear"), "OK");
        EXPECT_EQ(dataOf(fiscal->query(FIRMWARE, 1000, 0)), FIRMWARE_ANSWER) << "the next command meets its own answer";
    }
}

TEST(Orbek50Channels, WithoutThreadStatusALostAnswerIsAskedForAgainAfterReconnecting)
{
    EmulatorDevice link;
    auto &device = link.device();
    Orbek50FiscalTransport fiscal(device.lowTransport(), device.trApp(), link.settings(), false, 1024);
    for (const char *fault : {"drop-answer 1", "drop 1", "corrupt 1"}) {
        ASSERT_EQ(link.emulator().control(fault), "OK");
        EXPECT_EQ(dataOf(fiscal.query(FIRMWARE, 300, 0)), FIRMWARE_ANSWER) << fault;
    }
}

TEST(Orbek50Channels, ARegisterThatStaysSilentEndsTheQueryWithNoAnswer)
{
    EmulatorDevice link;
    auto &device = link.device();
    ASSERT_EQ(link.emulator().control("drop 100000"), "OK");
    EXPECT_THROW(device.fiscal()->query(FIRMWARE, 200, 0), FiscalPrinter::NoAnswerException);
    try {
        device.runCommand(device.system(), Orbek50Fields::command("\"1", {"1"}), 200);
        FAIL();
    } catch (const Utils::Exception &e) {
        EXPECT_EQ(e.code(), LIBRVK_ERROR_NO_CONNECTION);
    }
    EXPECT_THROW(device.trApp()->query({0xA9, 0xA9}, 200, 0), FiscalPrinter::NoAnswerException);
    ASSERT_EQ(link.emulator().control("clear"), "OK");
    EXPECT_EQ(dataOf(device.fiscal()->query(FIRMWARE, 1000, 0)), FIRMWARE_ANSWER) << "the link recovers";
}

TEST(Orbek50Channels, DeviceReportsOfVersionAndReceiverEndTheQuery)
{
    EmulatorDevice link;
    auto *fiscal = link.device().fiscal();
    ASSERT_EQ(link.emulator().control("transport-error 4131 1"), "OK");
    EXPECT_THROW(fiscal->query(FIRMWARE, 1000, 0), FiscalPrinter::InvalidVersionException);
    ASSERT_EQ(link.emulator().control("transport-error 4135 1"), "OK");
    EXPECT_THROW(fiscal->query(FIRMWARE, 1000, 0), FiscalPrinter::InvalidReceiverException);
    EXPECT_EQ(dataOf(fiscal->query(FIRMWARE, 1000, 0)), FIRMWARE_ANSWER);
}

TEST(Orbek50Channels, ARebootedRegisterGetsRepeatableCommandsAgainAndNoOthers)
{
    EmulatorDevice link;
    auto &device = link.device();
    ASSERT_EQ(link.emulator().control("reboot keep-links"), "OK");
    EXPECT_EQ(dataOf(device.fiscal()->query(FIRMWARE, 1000, 0)), FIRMWARE_ANSWER) << "a query may be sent again";
    ASSERT_EQ(link.emulator().control("reboot keep-links"), "OK");
    const long before = statistic(link.emulator(), "queries");
    EXPECT_THROW(device.system()->query(Orbek50Fields::command("\"1", {"1"}), 1000, 0), FiscalPrinter::NoAnswerException);
    EXPECT_EQ(statistic(link.emulator(), "queries"), before) << "a system command is never sent twice";
    EXPECT_EQ(dataOf(device.fiscal()->query(FIRMWARE, 1000, 0)), FIRMWARE_ANSWER);
}

TEST(Orbek50Channels, TheRepeatTableOfTheFiscalChannel)
{
    EmulatorDevice link;
    Orbek50FiscalTransport &fiscal = *link.device().fiscal();
    for (const char *command : {"22", "3", "q1", "A1", "C3", "P1", "P3", "Q1", "Q2", "QA", "QB", "QE", "S1", "S3", "S4", "U0", "U2"})
        EXPECT_FALSE(fiscal.isNoRepeat(text(command))) << command;
    for (const char *command : {"Q3", "A2", "P4", "S2", "U3", "R1", "b", ""})
        EXPECT_TRUE(fiscal.isNoRepeat(text(command))) << command;
    EXPECT_TRUE(link.device().system()->isNoRepeat(text("22")));
    EXPECT_TRUE(link.device().miniPos()->isNoRepeat(text("22")));
}

TEST(Orbek50Channels, APacketLargerThanTheChannelTakesIsNotSent)
{
    EmulatorDevice link;
    auto *fiscal = link.device().fiscal();
    const long before = statistic(link.emulator(), "frames_in");
    EXPECT_THROW(fiscal->query(Bytes(1023, '1'), 1000, 0), FiscalPrinter::PacketOverflowException);
    EXPECT_EQ(statistic(link.emulator(), "frames_in"), before);
}

TEST(Orbek50Channels, ARegisterSwitchedOffMidExchangeGivesACleanErrorAndOpensAgain)
{
    // Over the serial line the driver reaches the emulator's terminal pair through a link of the
    // test's own, taken away before the register goes: the driver's attempts to open the line
    // again then find nothing, never a terminal pair the kernel gives out again under the same
    // name to an emulator of a parallel test (whose bytes they would take).
    const std::filesystem::path line =
        std::filesystem::temp_directory_path() / ("rvk10-switched-off-" + std::to_string(::getpid()));
    const auto throughOwnLink = [&](FiscalPrinter::Settings &settings) {
        std::filesystem::remove(line);
        std::filesystem::create_symlink(Utils::Encodings::to_char(settings.ComFile, Utils::Encodings::UTF8), line);
        settings.ComFile = Utils::Encodings::to_wchar(line.string(), Utils::Encodings::UTF8);
    };
    for (EmulatorDevice::Link kind : {EmulatorDevice::Tcp, EmulatorDevice::Serial}) {
        EmulatorDevice link(kind, {}, testTimings(),
                            kind == EmulatorDevice::Serial ? std::function<void(FiscalPrinter::Settings &)>(throughOwnLink)
                                                           : nullptr);
        auto &device = link.device();
        ASSERT_EQ(link.emulator().control("delay 5000 1"), "OK");
        const long before = statistic(link.emulator(), "queries");
        auto answer = std::async(std::launch::async, [&] { return device.runCommand(device.fiscal(), FIRMWARE, 3000); });
        for (int i = 0; i < 500 && statistic(link.emulator(), "queries") == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::filesystem::remove(line);
        link.emulator().kill();
        try {
            answer.get();
            ADD_FAILURE() << "the query of a register switched off must fail";
        } catch (const Utils::Exception &e) {
            EXPECT_EQ(e.code(), LIBRVK_ERROR_NO_CONNECTION);
        }
        link.restart();
        EXPECT_EQ(link.device().runCommand(link.device().fiscal(), FIRMWARE)[0], "69");
    }
    std::filesystem::remove(line);
}

TEST(Orbek50Channels, PasswordBytesOfACommandAreMaskedInTheLog)
{
    EmulatorDevice link;
    ASSERT_EQ(link.emulator().control("answer fiscal 4131 * 3030 ok;"), "OK");
    const Bytes login = Orbek50Fields::command("A1", {"Pw-31415"});
    EXPECT_EQ(dataOf(link.device().fiscal()->query(login, 1000, Orbek50AppTransport::QUERY_SECRET)), "ok;");
    EXPECT_EQ(dataOf(link.device().fiscal()->query(FIRMWARE, 1000, 0)), FIRMWARE_ANSWER);
    std::ifstream in(Utils::OSUtils::documentsFilePath("suite10/logs/rvk10.log"));
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("41 31 *** "), std::string::npos) << "the command bytes stay readable";
    EXPECT_EQ(log.str().find("50 77 2D 33"), std::string::npos) << "the password does not reach the log";
    EXPECT_NE(log.str().find("32 32 "), std::string::npos) << "other commands are logged whole";
}

// A secret query (a password, a secret setting) keeps its bytes out of every dump, at every
// level: the command's after its code, the answer's after its result code, the frames' after
// their headers, and the port's.
TEST(Orbek50Channels, ASecretQueryKeepsItsAnswerOutOfTheLogAtEveryLevel)
{
    EmulatorDevice link;
    ASSERT_EQ(link.emulator().control("answer system 2941 - 3030 Wifi-Answer-93;"), "OK");
    const DebugLog log;
    const Bytes read = Orbek50Fields::command(")A", {});
    EXPECT_EQ(dataOf(link.device().system()->query(read, 1000, Orbek50AppTransport::QUERY_SECRET)), "Wifi-Answer-93;");
    EXPECT_EQ(dataOf(link.device().fiscal()->query(FIRMWARE, 1000, 0)), FIRMWARE_ANSWER);
    const std::string text = log.text();
    EXPECT_NE(text.find("DEBUG [Transport] recv transport"), std::string::npos) << "frames are dumped at debug level";
    EXPECT_EQ(text.find("57 69 66 69 2D 41"), std::string::npos) << "the answer does not reach the log";
    EXPECT_EQ(text.find("Wifi-Answer-93"), std::string::npos);
    EXPECT_NE(text.find("36 39 3B 37 34"), std::string::npos) << "other answers are logged whole";
}

namespace {

// A callback of a channel that holds its first frame until released.
struct HeldCallback : Rvk10::FiscalPrinter::Orbek::ITransportDataCallback {
    std::promise<void> entered;
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<bool> finished{false};
    void onDataReceived(const std::vector<std::uint8_t> &) override
    {
        if (finished)
            return;
        entered.set_value();
        std::unique_lock<std::mutex> lock(mutex);
        released.wait_for(lock, std::chrono::seconds(30), [&] { return release; });
        finished = true;
    }
    void onTransportReinit() override {}
    void letGo()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            release = true;
        }
        released.notify_all();
    }
};

}

// A channel's callback taken away while the poll thread hands it a frame: the taking away
// returns only once that call has ended, so that the callback's owner may destroy it at once
// (the device log reader and the network tunnel are destroyed right after, on close or on a
// new initialisation).
TEST(Orbek50Channels, ACallbackTakenAwayIsNoLongerInUse)
{
    EmulatorDevice link;
    auto *low = link.device().lowTransport();
    HeldCallback callback;
    low->setSystemCallback(0xD7, &callback);
    ASSERT_EQ(link.emulator().control("send raw:D7 41 42"), "OK");
    ASSERT_EQ(callback.entered.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    auto takenAway = std::async(std::launch::async, [&] {
        low->setSystemCallback(0xD7, nullptr);
        return callback.finished.load();
    });
    // A taking away that returns while the call is still held returns at once.
    takenAway.wait_for(std::chrono::milliseconds(100));
    callback.letGo();
    EXPECT_TRUE(takenAway.get()) << "the call had ended when the callback was taken away";
}
