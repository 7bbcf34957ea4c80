// Protocol detection: the probe as it goes on the wire, the answers that tell protocol 5.0,
// protocol 2.x and anything else, the port settings, and opening handles on the register
// emulator over TCP and a pseudo terminal, switched off and on again.
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "built_in_detector.h"
#include "closed_while_opening.h"
#include "emulator_link.h"
#include "loopback_listener.h"
#include "fiscal_printer/fiscal_printer_handle.h"
#include "test_handle.h"
#include "transports/orbek_protocol_detector.h"
#include "utils/encodings.h"
#include "utils/exception.h"

using namespace Rvk10;
using FiscalPrinter::Orbek::OrbekProtocolDetector;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The JSON is taken as UTF-8 and widened before parsing, as the settings parser is given wide text
// here.
FiscalPrinter::Settings settingsOf(const std::string &json)
{
    FiscalPrinter::Settings settings;
    settings.parse(Utils::Encodings::to_wchar(json, Utils::Encodings::UTF8));
    return settings;
}

// A loopback peer that keeps what it receives and answers each probe with the given bytes.
class ProbePeer {
public:
    // An empty answer makes a silent peer: it still receives and keeps the bytes but sends nothing
    // back.
    explicit ProbePeer(Bytes answer) : m_answer(std::move(answer))
    {
        // The thread starts in the constructor's body, once the listener and the buffers that
        // serve() uses have been constructed.
        m_done = std::async(std::launch::async, [this] { serve(); });
    }
    // Closing the listener ends an accept() that no host ever came to. The future is destroyed
    // after this body and waits for serve(), so a connection that was accepted must also have been
    // closed by the host by then.
    ~ProbePeer() { m_listener.close(); }
    int port() const { return m_listener.port(); }
    // Everything received until the host closed the connection.
    Bytes received()
    {
        // This returns only when serve() has ended, so a host that keeps its connection open
        // blocks the caller here. The wait also orders the two threads: m_received needs no lock,
        // because it is read only after its writer has finished.
        m_done.wait();
        return m_received;
    }

private:
    // Serves a single connection, then ends; a host that connects a second time gets no answer
    // from it.
    void serve()
    {
        const int peer = m_listener.accept();
        // The listener was closed before a host connected, so there is nothing to receive.
        if (peer < 0)
            return;
        std::uint8_t chunk[64];
        ssize_t n;
        while ((n = ::recv(peer, chunk, sizeof chunk, 0)) > 0) {
            m_received.insert(m_received.end(), chunk, chunk + n);
            // A probe is 19 bytes long and TCP may split it, so the answer goes out only when the
            // total is a whole number of probes: after 10 bytes nothing is sent, after 19 the
            // answer is. MSG_NOSIGNAL keeps a host that has already hung up from ending the test
            // process with SIGPIPE.
            if (!m_answer.empty() && m_received.size() % 19 == 0)
                ::send(peer, m_answer.data(), m_answer.size(), MSG_NOSIGNAL);
        }
        ::close(peer);
    }

    Bytes m_answer;
    LoopbackListener m_listener;
    Bytes m_received;
    // Declared last so that it is destroyed first: the future of a std::async task blocks in its
    // destructor until the task ends, and serve() still uses the members above until then.
    std::future<void> m_done;
};

std::string peerSettings(int port)
{
    return "{\"Model\": 500, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": " + std::to_string(port) + "}";
}

// Turns the outcome of an open into a number to compare: 0 for success, otherwise the code of the
// exception. The description is written only on failure, so after a successful open it keeps what
// the caller put there.
int codeOfOpen(OrbekProtocolDetector &detector, std::wstring *description = nullptr)
{
    try {
        detector.open();
        return 0;
    } catch (const Utils::Exception &e) {
        if (description)
            *description = e.description();
        return e.code();
    }
}

}

TEST_F(BuiltInDetector, TheProbeGoesOutByteForByteThreeTimesToASilentRegister)
{
    // With no answer to send, each probe runs into its time-out, which is what brings the repeats
    // about.
    ProbePeer peer({});
    OrbekProtocolDetector detector(nullptr, settingsOf(peerSettings(peer.port())));
    EXPECT_EQ(codeOfOpen(detector), LIBRVK_ERROR_NO_CONNECTION);
    const Bytes probe{0x24, 0x40, 0x0D, 0x00, 0x20, 0x01, 0xF7, 0x40, 0x74, 0x65,
                      0x73, 0x74, 0x65, 0xFE, 0x01, 0x00, 0x00, 0xC4, 0x02};
    EXPECT_EQ(OrbekProtocolDetector::probeCommand(), probe);
    Bytes three;
    for (int i = 0; i < 3; ++i)
        three.insert(three.end(), probe.begin(), probe.end());
    // Three probes make 57 bytes. The detector is still alive here, so received() can return only
    // because the failed open itself closed the connection.
    EXPECT_EQ(peer.received(), three) << "three probes, then the port is closed";
    EXPECT_FALSE(detector.isOpened());
}

// Any answer ends the probing, even one that fits neither protocol: the code is "not supported"
// instead of "no connection", and no second probe follows.
TEST_F(BuiltInDetector, AnAnswerOfAnotherKindIsNotSupported)
{
    ProbePeer peer({0x15, 0x15});
    OrbekProtocolDetector detector(nullptr, settingsOf(peerSettings(peer.port())));
    // Starts with a text that the open must overwrite: finding it empty afterwards shows that the
    // exception carried an empty description, not that none was taken over.
    std::wstring description = L"unset";
    EXPECT_EQ(codeOfOpen(detector, &description), LIBRVK_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(description, L"");
    EXPECT_EQ(peer.received().size(), 19u) << "one probe; the port is closed afterwards";
    EXPECT_EQ(detector.detectedProtocol(), OrbekProtocolDetector::ProtocolUnknown);
}

TEST_F(BuiltInDetector, AProtocol2xRegisterIsRecognisedAndRefusedAsUnsupported)
{
    EmulatorProcess emulator({"--protocol", "2"});
    OrbekProtocolDetector detector(nullptr, settingsOf(emulator.tcpSettings()));
    std::wstring description;
    EXPECT_EQ(codeOfOpen(detector, &description), LIBRVK_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(description, L"Протокол ККТ 2.x не поддерживается");
    // The detected protocol outlives the failed open, so a caller can still tell a 2.x register
    // from an unknown device after the port is closed.
    EXPECT_EQ(detector.detectedProtocol(), OrbekProtocolDetector::Protocol2x);
    EXPECT_FALSE(detector.isOpened());
}

TEST_F(BuiltInDetector, PortSettingsWithoutAPortOnThisPlatform)
{
    struct Case {
        const char *settings;
        int code;
        const wchar_t *description;
    };
    // Two kinds of failure are told apart. A way of connection that is not supported here gives
    // invalid settings and a text for the user; one that is known but whose port cannot be had
    // gives "port not available" and an empty description.
    const Case cases[] = {
        {"{\"Model\": 500, \"Port\": 3, \"MACAddress\": \"00:11:22:33:44:55\"}", LIBRVK_ERROR_INVALID_SETTINGS,
         L"Способ связи с ККТ не поддерживается"},
        {"{\"Model\": 500, \"Port\": 7}", LIBRVK_ERROR_INVALID_SETTINGS, L"Способ связи с ККТ не поддерживается"},
        {"{\"Model\": 500, \"Port\": 1}", LIBRVK_ERROR_PORT_NOT_AVAILABLE, L""},
        {"{\"Model\": 500, \"Port\": 0, \"ComFile\": \"/nonexistent/ttyX\"}", LIBRVK_ERROR_PORT_NOT_AVAILABLE, L""},
    };
    for (const Case &c : cases) {
        // Each case gets a detector of its own, so no state of a failed open reaches the next one.
        OrbekProtocolDetector detector(nullptr, settingsOf(c.settings));
        std::wstring description;
        EXPECT_EQ(codeOfOpen(detector, &description), c.code) << c.settings;
        EXPECT_EQ(description, c.description) << c.settings;
    }
}

// The settings ask for model 500, which leaves the choice to the detection; the emulator is then
// found to be model 69, and both the requested and the identified model must end up as 69.
TEST_F(BuiltInDetector, AHandleOpensOnTheEmulatorOverTcpAndFindsTheModel)
{
    EmulatorProcess emulator;
    TestHandle handle;
    // The wide string is a temporary that lives until the end of this statement, so the pointer is
    // valid for the duration of the call only.
    ASSERT_EQ(librvk_set_settings(handle, Utils::Encodings::to_wchar(emulator.tcpSettings(500), Utils::Encodings::UTF8).c_str()), 0);
    ASSERT_EQ(librvk_open(handle), 0) << handle.code();
    // The handle gives out its detector by a general type; the cast reaches the Orbek one and
    // yields null if another kind was chosen, hence the check before it is used.
    auto *detector = dynamic_cast<OrbekProtocolDetector *>(driverOf(handle).detector());
    ASSERT_NE(detector, nullptr);
    EXPECT_EQ(detector->detectedProtocol(), OrbekProtocolDetector::Protocol50);
    auto *device = dynamic_cast<FiscalPrinter::Orbek::Orbek50FiscalPrinter *>(detector->fiscalPrinter().get());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->requestedModel(), 69) << "automatic detection sets the device up again for the model found";
    EXPECT_EQ(device->identifiedModel(), 69);
    EXPECT_EQ(librvk_is_opened(handle), 1);
    EXPECT_EQ(librvk_ping_marking_server(handle), 0) << "the marking engine is chosen at initialisation";
    EXPECT_EQ(librvk_close(handle), 0);
    EXPECT_EQ(librvk_is_opened(handle), 0);
}

TEST_F(BuiltInDetector, AHandleOpensOnTheEmulatorOverASerialLine)
{
    // TCP is switched off in the emulator, so an open that succeeds can only have gone over the
    // pseudo terminal.
    EmulatorProcess emulator({"--no-tcp", "--pty"});
    ASSERT_FALSE(emulator.pty().empty());
    TestHandle handle;
    ASSERT_EQ(librvk_set_settings(handle, Utils::Encodings::to_wchar(emulator.serialSettings(69), Utils::Encodings::UTF8).c_str()), 0);
    ASSERT_EQ(librvk_open(handle), 0) << handle.code();
    auto *device = dynamic_cast<FiscalPrinter::Orbek::Orbek50FiscalPrinter *>(driverOf(handle).detector()->fiscalPrinter().get());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getSerialNumber(), L"0149000000000001");
    EXPECT_EQ(device->getPortType(), LIBRVK_PORT_COM);
    EXPECT_EQ(librvk_close(handle), 0);
}

TEST_F(BuiltInDetector, ARegisterSwitchedOffWhileOpeningGivesACleanErrorAndOpensAgain)
{
    // The handle is declared outside the block because it must outlive the first emulator and be
    // opened again on the second.
    TestHandle handle;
    {
        EmulatorProcess emulator;
        ASSERT_EQ(librvk_set_settings(handle, Utils::Encodings::to_wchar(emulator.tcpSettings(69), Utils::Encodings::UTF8).c_str()), 0);
        // The delay is set before the open starts, so that the open is still waiting for the
        // register when the emulator is killed.
        ASSERT_EQ(emulator.control("delay 5000 1"), "OK");
        auto opening = std::async(std::launch::async, [&] { return librvk_open(handle); });
        // Waits until the emulator has counted a query, so that the kill falls into an open under
        // way and not before it. The loop is bounded: at most 500 pauses of 5 ms, 2.5 seconds
        // besides the time of the control calls.
        for (int i = 0; i < 500 && emulator.control("stats").find("queries=0 ") != std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        emulator.kill();
        // The result is fetched first, as this waits for the opening thread; the error code read
        // next is then the one that its open left.
        EXPECT_EQ(opening.get(), -1);
        EXPECT_EQ(handle.code(), LIBRVK_ERROR_NO_CONNECTION);
        EXPECT_EQ(librvk_is_opened(handle), 0);
        EXPECT_EQ(librvk_open(handle), -1) << "nothing listens any more";
        EXPECT_EQ(handle.code(), LIBRVK_ERROR_NO_CONNECTION);
    }
    EmulatorProcess again;
    // The second emulator is a separate process with its own connection settings, so the handle
    // needs them before it can open.
    ASSERT_EQ(librvk_set_settings(handle, Utils::Encodings::to_wchar(again.tcpSettings(69), Utils::Encodings::UTF8).c_str()), 0);
    EXPECT_EQ(librvk_open(handle), 0);
    EXPECT_EQ(librvk_is_opened(handle), 1);
}

// librvk_close may come from another thread at any moment of an open: while the probe
// waits, while the device that the probe found takes the probe's port, or while it is set up
// (its poll thread, device log and updater started). Each round closes the handle over and over
// until its open has returned; the handle ends closed and opens again.
TEST_F(BuiltInDetector, AHandleClosedFromAnotherThreadWhileItOpensEndsClosedAndOpensAgain)
{
    EmulatorProcess emulator;
    TestHandle handle;
    ASSERT_EQ(librvk_set_settings(handle, Utils::Encodings::to_wchar(emulator.tcpSettings(69), Utils::Encodings::UTF8).c_str()), 0);
    closeOverAndOverWhileItOpens(handle, 8);
    ASSERT_EQ(librvk_open(handle), 0) << handle.code();
    EXPECT_EQ(librvk_is_opened(handle), 1);
    // An open port alone would not do here: the ping needs the marking engine, which is chosen
    // while the device is set up, so it shows that the set-up was completed.
    EXPECT_EQ(librvk_ping_marking_server(handle), 0);
    EXPECT_EQ(librvk_close(handle), 0);
}

TEST_F(BuiltInDetector, ReopeningKeepsTheMarkingCodesUnderValidation)
{
    EmulatorProcess emulator;
    OrbekProtocolDetector detector(nullptr, settingsOf(emulator.tcpSettings(69)));
    ASSERT_EQ(codeOfOpen(detector), 0);
    // The two codes differ in their last character only, so finding one in place of the other
    // would show up in the checks below.
    const Utils::CmdBuf accepted = Utils::CmdBuf::fromString(std::string("0104600439931256215'9Ljd2Qo"));
    const Utils::CmdBuf pending = Utils::CmdBuf::fromString(std::string("0104600439931256215'9Ljd2Qp"));
    // The register's own table (it knows the register's serial number), with codes added.
    FiscalPrinter::Orbek::MarkingTable table = detector.fiscalPrinter()->markingTable();
    FiscalPrinter::Orbek::MarkingCode code;
    code.code = accepted;
    table.append(code);
    // The result goes to the code appended last, which is the accepted one at this point; this
    // must come before the pending code is appended and becomes the current one.
    table.accept(15);
    code.code = pending;
    table.append(code);
    // The codes were added to a local table; this hands it to the device, and must happen before
    // the close for the codes to be there when the detector opens again.
    detector.fiscalPrinter()->setMarkingTable(table);
    detector.close();
    ASSERT_EQ(codeOfOpen(detector), 0);
    // The device is asked for anew through the detector, so the check does not rely on the second
    // open keeping the same device object.
    FiscalPrinter::Orbek::MarkingTable kept = detector.fiscalPrinter()->markingTable();
    ASSERT_TRUE(kept.contain(accepted));
    EXPECT_EQ(kept.at(accepted).validationResult, 15);
    EXPECT_EQ(kept.currentMarkingCode().code, pending);
}

// The codes under validation belong to the register they were read on: the same handle opened
// again with the settings of another register (another serial number) has none of them.
TEST_F(BuiltInDetector, ACodeUnderValidationDoesNotFollowTheHandleToAnotherRegister)
{
    // The process id in the name keeps test runs that go on at the same time from writing each
    // other's file.
    const std::string rows = std::string(::testing::TempDir()) + "/rvk10-register-b-" + std::to_string(::getpid()) + ".table";
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before register B is started with it. The serial number ends in 2, while the
    // emulator's own ends in 1, which makes B another register.
    std::ofstream(rows) << "fiscal 3231 * 3030 0149000000000002;ORBEK-69;\n";
    EmulatorProcess registerA;
    EmulatorProcess registerB({"--table", rows});
    TestHandle handle;
    const auto settingsOfRegister = [](const EmulatorProcess &emulator) {
        return Utils::Encodings::to_wchar(emulator.tcpSettings(69), Utils::Encodings::UTF8);
    };
    ASSERT_EQ(librvk_set_settings(handle, settingsOfRegister(registerA).c_str()), 0);
    ASSERT_EQ(librvk_open(handle), 0) << handle.code();
    // The driver is looked up once and kept across the changes of settings below, while impl() is
    // called afresh for each access.
    FiscalPrinter::FiscalPrinterHandle *driver = FiscalPrinter::FiscalPrinterHandle::fromRegistered(handle);
    ASSERT_NE(driver, nullptr);
    // A code checked on register A, and one under validation.
    const Utils::CmdBuf accepted = Utils::CmdBuf::fromString(std::string("0104600439931256215'9Ljd2Qo"));
    const Utils::CmdBuf pending = Utils::CmdBuf::fromString(std::string("0104600439931256215'9Ljd2Qp"));
    FiscalPrinter::Orbek::MarkingTable table = driver->impl()->markingTable();
    FiscalPrinter::Orbek::MarkingCode code;
    code.code = accepted;
    table.append(code);
    table.accept(15);
    code.code = pending;
    table.append(code);
    driver->impl()->setMarkingTable(table);

    // Reopened on the same register: both stay.
    ASSERT_EQ(librvk_set_settings(handle, settingsOfRegister(registerA).c_str()), 0);
    // No librvk_open comes before this: giving settings to an open handle reopens it by itself,
    // and the handle must be open again when the call returns.
    ASSERT_EQ(librvk_is_opened(handle), 1);
    EXPECT_TRUE(driver->impl()->markingTable().contain(accepted));
    EXPECT_EQ(driver->impl()->markingTable().currentMarkingCode().code, pending);

    // Reopened on register B: the table is empty.
    ASSERT_EQ(librvk_set_settings(handle, settingsOfRegister(registerB).c_str()), 0);
    // Checked before the table is looked at, since an empty table would prove nothing if the
    // switch to register B had failed.
    ASSERT_EQ(librvk_is_opened(handle), 1) << handle.code();
    EXPECT_FALSE(driver->impl()->markingTable().contain(accepted));
    // The accepted code and the one under validation are checked separately, as a table could lose
    // one and keep the other.
    EXPECT_FALSE(driver->impl()->markingTable().isBeginMarkingCode());
    EXPECT_EQ(librvk_close(handle), 0);
    std::remove(rows.c_str());
}
