// The sender to the fiscal data operator between the register emulator and
// the operator stand-in: documents waiting in the fiscal storage reach the
// operator, its answers go back into the storage, a refused connection is
// tried again after the period.
#include "printerprotocol/HaldenFiscalPrinter.h"
#include "support/Counterparts.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace oxdrv;
using oxtest::Emulator;
using oxtest::OfdStandin;

namespace {

std::string value(oxtest::LineControl& control, const std::string& command, const std::string& key)
{
    for (const auto& line : control.send(command))
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

// Waits (as a safety net, at most 20 s) until the condition holds.
bool eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

std::unique_ptr<HaldenFiscalPrinter> connectedDevice(Emulator& emulator)
{
    auto device = HaldenFiscalPrinter::instanceFromURI(emulator.uri("v2"));
    device->updatePassword();
    device->setAutoReconnect(true);
    EXPECT_TRUE(device->executor().protocol().connect());
    return device;
}

} // namespace

TEST(FdoSender, DeliversWaitingDocumentsAndRetriesAfterARefusal)
{
    OfdStandin operatorServer({"--refuse-first", "1"});
    Emulator emulator("tcp", {"--ofd-host", "127.0.0.1", "--ofd-port", std::to_string(operatorServer.port)});
    emulator.control->send("set ofd-pending 2");
    auto device = connectedDevice(emulator);

    // The operator's address and time-out come from the register's table.
    const FDOConfig config = device->sender().deviceConfig();
    EXPECT_EQ(config.host, "127.0.0.1");
    EXPECT_EQ(config.port, operatorServer.port);
    EXPECT_EQ(config.timeout, std::chrono::milliseconds(5000));

    device->sender().setPeriod(std::chrono::milliseconds(50));
    ASSERT_TRUE(device->sender().enable());
    const bool delivered = eventually([&] { return value(*emulator.control, "state", "ofd_pending") == "0"; });
    device->stopEodService();
    EXPECT_TRUE(delivered) << emulator.control->joined("ofd");
    EXPECT_EQ(value(*operatorServer.control, "stats", "refused"), "1");
    bool answered = false;
    for (const auto& line : operatorServer.control->send("requests"))
        answered = answered || line.find("\"result\": \"answered\"") != std::string::npos ||
                   line.find("\"result\":\"answered\"") != std::string::npos;
    EXPECT_TRUE(answered) << operatorServer.control->joined("requests");
}

TEST(FdoSender, NothingWaitingMeansNoConnection)
{
    OfdStandin operatorServer;
    Emulator emulator("tcp", {"--ofd-host", "127.0.0.1", "--ofd-port", std::to_string(operatorServer.port)});
    auto device = connectedDevice(emulator);
    device->setEodServiceConfig(device->sender().deviceConfig());
    oxtest::LogCapture::clear();
    EXPECT_EQ(device->sender().exchange(), 0);
    EXPECT_TRUE(oxtest::LogCapture::contains("no data to send"));
    EXPECT_EQ(value(*operatorServer.control, "stats", "connections"), "0");
}

// A register whose model parameters lack the exchange with the operator (bit 44): the service's
// thread ends by itself, the service then says it is not running, and a later start runs the
// thread again (and ends it again), where it used to stay "running" with no thread at all.
TEST(FdoSender, ARegisterWithoutTheExchangeEndsTheServiceAndALaterStartRunsItAgain)
{
    Emulator emulator("tcp", {"--flags", "6c3007c0a05a"});
    auto device = connectedDevice(emulator);
    device->sender().setPeriod(std::chrono::milliseconds(50));
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        oxtest::LogCapture::clear();
        ASSERT_TRUE(device->sender().enable());
        EXPECT_TRUE(eventually([&] { return !device->sender().running(); }));
        EXPECT_TRUE(oxtest::LogCapture::contains("EoD not supported by device"));
    }
    device->stopEodService();
    EXPECT_FALSE(device->sender().running());
}

TEST(FdoSender, ShortAnswerIsNotWrittenBack)
{
    OfdStandin operatorServer;
    Emulator emulator("tcp", {"--ofd-host", "127.0.0.1", "--ofd-port", std::to_string(operatorServer.port)});
    emulator.control->send("set ofd-pending 1");
    auto device = connectedDevice(emulator);
    FDOConfig config = device->sender().deviceConfig();
    config.timeout = std::chrono::milliseconds(1000);
    device->setEodServiceConfig(config);
    operatorServer.control->send("mode short 5");
    oxtest::LogCapture::clear();
    EXPECT_EQ(device->sender().exchange(), -1);
    EXPECT_TRUE(oxtest::LogCapture::contains("FDO sent less data, then declared in header"));
    EXPECT_EQ(value(*emulator.control, "state", "ofd_pending"), "1");
    operatorServer.control->send("mode normal");
    EXPECT_EQ(device->sender().exchange(), 0);
    EXPECT_EQ(value(*emulator.control, "state", "ofd_pending"), "0");
}

// The register takes an answer of the operator with a 16-bit size and 16-bit offsets: a longer
// one is refused before anything of it reaches the register (its size and offsets would be cut),
// and the documents stay waiting; the longest it takes is written back whole.
TEST(FdoSender, AnAnswerLongerThanTheRegisterTakesIsNotWrittenBack)
{
    OfdStandin operatorServer;
    Emulator emulator("tcp", {"--ofd-host", "127.0.0.1", "--ofd-port", std::to_string(operatorServer.port)});
    auto device = connectedDevice(emulator);
    device->setEodServiceConfig(device->sender().deviceConfig());
    emulator.control->send("set ofd-pending 1");
    const struct {
        std::size_t answer; // header and body (the header holds a body of at most 65535 bytes)
        bool written;
    } cases[] = {{65536, false}, {65565, false}, {65535, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        emulator.control->send("clear-commands");
        const std::string body(2 * (c.answer - FDOSenderService::kHeaderSize), 'A');
        operatorServer.control->send("answer-body " + body);
        oxtest::LogCapture::clear();
        EXPECT_EQ(device->sender().exchange(), c.written ? 0 : -1);
        EXPECT_EQ(value(*emulator.control, "state", "ofd_pending"), c.written ? "0" : "1");
        const std::string commands = emulator.control->joined("commands");
        // FF32 starts writing an answer into the fiscal storage.
        EXPECT_EQ(commands.find(" FF32 ") != std::string::npos, c.written) << commands.substr(0, 2000);
        EXPECT_EQ(oxtest::LogCapture::contains("longer than the register takes"), !c.written);
    }
}

TEST(FdoSender, ItsThreadAndACallerShareTheRegister)
{
    // The service's thread reads the register's configuration (its properties, loaded on
    // first use) while the caller prints lines, a command whose writing reads the properties
    // too: both go through, whichever of them loads the properties.
    Emulator emulator("tcp", {"--ofd-host", "127.0.0.1", "--ofd-port", "7779"});
    auto device = connectedDevice(emulator);
    FDOConfig config;
    std::thread service([&] { config = device->sender().deviceConfig(); });
    std::vector<int> printed;
    for (int i = 0; i < 5; ++i)
        printed.push_back(device->executor().printLine(2, 1, std::string("line ") + std::to_string(i)).resultCode);
    service.join();
    EXPECT_EQ(printed, std::vector<int>(5, 0));
    EXPECT_TRUE(config.valid);
    EXPECT_EQ(config.host, "127.0.0.1");
    EXPECT_EQ(config.port, 7779);
}

// The caller may change the service while its thread exchanges: what it does goes on until the
// thread has delivered the waiting documents and found nothing more to send three times (20 s at
// most, as a safety net); the documents reach the operator and one stop ends the thread.
TEST(FdoSender, ItsCallerMayChangeItWhileItsThreadExchanges)
{
    OfdStandin operatorServer;
    Emulator emulator("tcp", {"--ofd-host", "127.0.0.1", "--ofd-port", std::to_string(operatorServer.port)});
    auto device = connectedDevice(emulator);
    const FDOConfig config = device->sender().deviceConfig();
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        // A start of a running service sets its period and leaves its thread running.
        {"starts it again", [&] { EXPECT_TRUE(device->startEodService(0)); }},
        // The thread's exchanges read the operator's address while the caller sets it anew.
        {"sets and reads its configuration", [&] {
             device->setEodServiceConfig(config);
             const FDOConfig now = device->getEodServiceConfig();
             EXPECT_EQ(now.host, config.host);
             EXPECT_EQ(now.port, config.port);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emulator.control->send("set ofd-pending 2");
        oxtest::LogCapture::clear();
        ASSERT_TRUE(device->startEodService(0));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (oxtest::LogCapture::count("no data to send") < 3 && std::chrono::steady_clock::now() < deadline)
            c.change();
        EXPECT_TRUE(device->sender().running());
        device->stopEodService();
        EXPECT_FALSE(device->sender().running());
        EXPECT_EQ(value(*emulator.control, "state", "ofd_pending"), "0");
        EXPECT_EQ(oxtest::LogCapture::count("exchange successful"), 1u);
    }
}

// The register drops the link under the service's thread (its reads of the waiting documents,
// FF30) while the caller goes on printing: whichever of them finds the link gone reconnects, the
// documents are delivered once the drops are over, and the caller's next line prints.
TEST(FdoSender, ItsThreadAndACallerReconnectTheRegisterTheyShare)
{
    OfdStandin operatorServer;
    Emulator emulator("tcp", {"--ofd-host", "127.0.0.1", "--ofd-port", std::to_string(operatorServer.port)});
    auto device = connectedDevice(emulator);
    emulator.control->send("set ofd-pending 2");
    emulator.control->send("fault close 20 code=FF30");
    oxtest::LogCapture::clear();
    ASSERT_TRUE(device->startEodService(0));
    // The caller prints until the documents are delivered (20 s at most, as a safety net).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int lines = 0;
    while (oxtest::LogCapture::count("exchange successful") == 0 && std::chrono::steady_clock::now() < deadline) {
        device->nativePrinter();
        device->executor().printLine(2, 1, std::string("line ") + std::to_string(lines++));
    }
    device->stopEodService();
    EXPECT_EQ(value(*emulator.control, "state", "ofd_pending"), "0");
    EXPECT_GE(oxtest::LogCapture::count("getData:"), 20u);
    device->nativePrinter();
    EXPECT_EQ(device->executor().printLine(2, 1, std::string("after")).resultCode, 0);
}
