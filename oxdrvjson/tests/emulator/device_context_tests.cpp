// The device context against the register emulator: model properties loaded
// once (with the built-in answers where the register lacks a query), the
// tables cache, roles and passwords, error texts, waiting for printing and
// the recovery of two register errors; device discovery.
#include "messages/Localizer.h"
#include "printerprotocol/DeviceDiscoverer.h"
#include "printerprotocol/HaldenFiscalPrinter.h"
#include "printerprotocol/Tables.h"
#include "support/Counterparts.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <thread>

using namespace oxdrv;
using oxtest::Emulator;

namespace {

// The command codes the emulator recorded, in order.
std::vector<std::string> recordedCodes(Emulator& emulator)
{
    std::vector<std::string> codes;
    for (const auto& line : emulator.control->send("commands")) {
        std::istringstream in(line);
        // Only the first three fields of a line are read; whatever follows the code is ignored.
        std::string seq, conn, code;
        in >> seq >> conn >> code;
        codes.push_back(code);
    }
    return codes;
}

// Gives a connected device whose password is already set. The emulator must outlive the result,
// which the tests ensure by declaring it first. The query goes into the device URI, for example
// "timeout=500".
std::unique_ptr<HaldenFiscalPrinter> connect(Emulator& emulator, const std::string& query = {})
{
    auto device = HaldenFiscalPrinter::instanceFromURI(emulator.uri("v2", query));
    device->updatePassword();
    device->setAutoReconnect(true);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(device->executor().protocol().connect());
    return device;
}

} // namespace

TEST(DeviceContext, PropertiesAreAskedOnceInOrder)
{
    Emulator emulator("tcp");
    auto device = connect(emulator);
    // Drops the commands sent while connecting, so that codes[0] below is the first one caused by
    // properties().
    emulator.control->send("clear-commands");
    const DeviceProperties& p = device->properties();
    EXPECT_EQ(p.FsTableNmb, 18);
    EXPECT_EQ(p.OfdTableNmb, 19);
    EXPECT_EQ(p.maxCmdLength, 255);
    EXPECT_GE(p.fonts.size(), 1u);
    const auto codes = recordedCodes(emulator);
    // Stops the test here if too few commands came, since the next lines index the first four.
    ASSERT_GE(codes.size(), 4u);
    EXPECT_EQ(codes[0], "F7");
    EXPECT_EQ(codes[1], "FC");
    EXPECT_EQ(codes[2], "11");
    EXPECT_EQ(codes[3], "26");
    emulator.control->send("clear-commands");
    device->properties();
    EXPECT_TRUE(recordedCodes(emulator).empty());
}

TEST(DeviceContext, BuiltInAnswersWhereTheRegisterLacksAQuery)
{
    // Started without the model parameters query, yet the table numbers and command length must
    // equal those of the test above; only their source differs.
    Emulator emulator("tcp", {"--no-model-params"});
    auto device = connect(emulator);
    const DeviceProperties& p = device->properties();
    EXPECT_EQ(p.FsTableNmb, 18);
    EXPECT_EQ(p.OfdTableNmb, 19);
    EXPECT_EQ(p.maxCmdLength, 255);
    EXPECT_EQ(p.maxDrawLineCount512, 950);
    EXPECT_TRUE(p.flags & (std::uint64_t{1} << 46));
    EXPECT_FALSE(p.flags & (std::uint64_t{1} << 23));
    EXPECT_EQ(DeviceProperties::modelType(13), 2);
    EXPECT_EQ(DeviceProperties::modelType(16), 1);
    EXPECT_EQ(DeviceProperties::modelType(255), 0);
    EXPECT_EQ(DeviceProperties::modelType(300), 2);
}

TEST(DeviceContext, TablesCacheTheirStructure)
{
    Emulator emulator("tcp");
    auto device = connect(emulator);
    // Fetched before the record is cleared, so that what this call may send is not counted below.
    const Tables& tables = device->tables();
    emulator.control->send("clear-commands");
    tables.tableField(2, 2);
    // The second lookup must come from the cache: both structure queries, 2D and 2E, are counted
    // once for two calls.
    tables.tableField(2, 2);
    const auto codes = recordedCodes(emulator);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "2D"), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "2E"), 1);

    device->setCashierName("Кассир Петрова");
    EXPECT_EQ(device->cashierName(), "Кассир Петрова");
    // Asks the emulator itself, row 1, field 2 of table 2, so the name is shown to have reached
    // the register and not just a copy in the driver.
    EXPECT_EQ(emulator.control->joined("table 2 1 2"), "Кассир Петрова\n");

    // A number too wide for its field is refused before anything is sent.
    const auto& rate = tables.tableField(6, 1);
    emulator.control->send("clear-commands");
    try {
        // The value is picked to exceed the field whatever its width: 70000 is above the two-byte
        // limit of 65535, and 300 above the one-byte limit of 255.
        tables.setTableFieldValue(6, 1, 1, rate.size == 2 ? 70000 : 300, DeviceContext::ExecModeAdmin);
        FAIL() << "no refusal";
    } catch (const BadCommandResultException& e) {
        EXPECT_EQ(e.code(), -9);
    }
    EXPECT_TRUE(recordedCodes(emulator).empty());
}

TEST(DeviceContext, BusyRegisterIsAskedAgainWithinTheBudget)
{
    Emulator emulator("tcp");
    auto device = connect(emulator, "timeout=500");
    const Tables& tables = device->tables();
    // Puts the field structure in the cache before the fault is set, so that the busy answers meet
    // the reading of the value and not a structure query.
    tables.tableField(2, 2);
    emulator.control->send("fault busy 2 code=1F");
    EXPECT_NO_THROW(tables.getTableFieldValue<std::string>(2, 1, 2, DeviceContext::ExecModeAdmin));
    // Far more busy answers than the time budget lets the driver sit through, so the read must
    // give up with -50 where two were absorbed silently.
    emulator.control->send("fault busy 100000 code=1F");
    try {
        tables.getTableFieldValue<std::string>(2, 1, 2, DeviceContext::ExecModeAdmin);
        FAIL() << "no time-out";
    } catch (const BadCommandResultException& e) {
        EXPECT_EQ(e.code(), -50);
    }
}

TEST(DeviceContext, RolesAndPasswords)
{
    Emulator emulator("tcp", {"--operator-password", "30"});
    auto device = connect(emulator);
    EXPECT_EQ(device->execMode(), DeviceContext::ExecModeOperator);
    device->setOperatorPassword(30);
    // The new password takes effect on the role here: the first updatePassword ran inside connect
    // with the old one and left the operator mode.
    device->updatePassword();
    EXPECT_EQ(device->execMode(), DeviceContext::ExecModeAdmin);
    EXPECT_EQ(device->currentUserPassword(), 30u);
    EXPECT_EQ(device->passwordOf(DeviceContext::ExecModeThird), 0u);
    EXPECT_EQ(device->discountMode(), 2);
}

TEST(DeviceContext, ErrorTextsFromTheRegisterAreCached)
{
    Emulator emulator("tcp");
    auto device = connect(emulator);
    // Loads the properties ahead of the clearing, so their queries cannot appear among the
    // commands checked below.
    device->properties();
    emulator.control->send("clear-commands");
    EXPECT_EQ(device->getErrorDescription(0), Localizer::getErrorMessage(0, Localizer::currentLang()));
    // Codes 0 and -1 are answered from the built-in texts; the empty record afterwards proves that
    // the register was not asked.
    EXPECT_EQ(device->getErrorDescription(-1), Localizer::getErrorMessage(-1, Localizer::currentLang()));
    EXPECT_TRUE(recordedCodes(emulator).empty());
    const std::string text = device->getErrorDescription(0x33);
    EXPECT_FALSE(text.empty());
    // Must be served from the cache, which the single 6B counted below confirms.
    EXPECT_EQ(device->getErrorDescription(0x33), text);
    const auto codes = recordedCodes(emulator);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "6B"), 1);
}

TEST(DeviceContext, WaitingForPrintingIsBounded)
{
    Emulator emulator("tcp");
    auto device = connect(emulator);
    // Short polls keep the test quick, since the wait sleeps between its status queries.
    device->setPollInterval(std::chrono::milliseconds(5));
    device->executor().executeCommand<FeedDocumentCommand>(std::uint8_t{2}, std::uint8_t{1});
    // The next status queries see the operation printing stage.
    emulator.control->send("set print-polls 3");
    EXPECT_EQ(device->waitForPrinting(), 0);
    EXPECT_FALSE(device->isPrintingNow());
    // A register that never leaves it: the wait ends with a time-out.
    emulator.control->send("set print-polls 1000000");
    // A million polls 5 ms apart would take well over an hour, so only this limit can end the
    // wait. The time-out is returned as -50 here, not thrown as in the table reads.
    device->setWaitForPrintingTimeout(std::chrono::milliseconds(100));
    EXPECT_EQ(device->waitForPrinting(), -50);
}

TEST(DeviceContext, RecoversTwoRegisterErrors)
{
    Emulator emulator("tcp");
    auto device = connect(emulator);
    device->setPollInterval(std::chrono::milliseconds(1));
    emulator.control->send("clear-commands");
    // The result tells whether something was recovered. Errors 22 and 7 give false, and no E0 may
    // have been sent for them.
    EXPECT_FALSE(device->handleError(22)); // the session is closed: nothing to do
    EXPECT_FALSE(device->handleError(7));
    auto codes = recordedCodes(emulator);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "E0"), 0);
    EXPECT_TRUE(device->handleError(2)); // no open session in the storage: it is opened
    codes = recordedCodes(emulator);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "E0"), 1);
    // The same code gives false once the session is open, so a caller that repeats its command on
    // true does not loop.
    EXPECT_FALSE(device->handleError(2)); // now it is open
}

TEST(Discovery, RegistersOnTheNetworkAndOnASerialPort)
{
    // A receiver on a loopback port of our own instead of the announcement port.
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The zeroed port makes bind choose a free one. getsockname then writes it into the same
    // structure, and closing the socket frees it for the listener.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(probe);
    const std::uint16_t port = ntohs(a.sin_port);

    // Captures the address by reference, so the thread has to be joined before this function ends.
    std::thread announcer([&] {
        const int out = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // 42 comes before 44, which announces the same address and port, so the first entry found
        // is 42. Port 65536 is one above the highest possible.
        for (const char* text : {"noise", "x KKT SN 42; IP 127.0.0.1; port 7778 y", "KKT SN 42; IP 127.0.0.1; port 7778",
                                 "KKT SN 43; IP 127.0.0.1; port 65536", "KKT SN 44; IP 127.0.0.1; port 7778"}) {
            // Datagrams sent before the listener is ready are lost, hence the repeats. Five texts,
            // 20 times each, 5 ms apart take about half a second of the 1.5 s window, and the
            // repeats also cause the duplicates expected in the log.
            for (int i = 0; i < 20; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ::sendto(out, text, std::strlen(text), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
            }
        }
        ::close(out);
    });
    oxtest::LogCapture::clear();
    const auto found = DeviceDiscoverer::listenNetwork(std::chrono::milliseconds(1500), false, "127.0.0.1", port);
    // Joined before the first ASSERT: a failing one returns at once, and destroying a thread that
    // is still joinable ends the whole program.
    announcer.join();
    ASSERT_GE(found.size(), 1u);
    EXPECT_EQ(found[0].serialNumber, "42");
    EXPECT_EQ(found[0].port, 7778);
    EXPECT_TRUE(oxtest::LogCapture::contains("duplicate device discovered on 127.0.0.1:7778 skipping"));
    // A zero listening time must return an empty list and not wait for an announcement.
    EXPECT_TRUE(DeviceDiscoverer::listenNetwork(std::chrono::milliseconds(0), true).empty());

    Emulator emulator("pty");
    // The search is limited to the emulator's own terminal, so serial ports of the machine running
    // the test are not probed.
    const auto serial = DeviceDiscoverer::searchComPorts(ProtocolVersion::V1, std::chrono::milliseconds(500),
                                                          {emulator.process->value("PTY")});
    ASSERT_EQ(serial.size(), 1u);
    EXPECT_EQ(serial[0].baudRate, 115200u);
}
