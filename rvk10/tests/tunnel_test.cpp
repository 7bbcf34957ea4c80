// The network tunnel: the test plays the register (its messages go in as channel C4h data,
// the tunnel's messages to it are collected) and loopback servers play the fiscal data
// operator and a host the settings do not allow.
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "fiscal_printer/settings.h"
#include "loopback_listener.h"
#include "transports/ethernet_over_driver.h"
#include "transports/transport_data_listener.h"
#include "utils/os_utils.h"

using namespace Rvk10::FiscalPrinter::Orbek;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The register's side: every message the tunnel sends it, in order.
class RegisterSide : public OnTransportDataListener {
public:
    void onTransportDataReady(int channel, const Bytes &data) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        EXPECT_EQ(channel, 0xC4);
        m_messages.push_back(data);
        m_changed.notify_all();
    }
    // Waits (5 s at most) for the next message with the tag; the messages before it are
    // passed over. Empty when none came.
    Bytes next(std::uint8_t tag)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Fixed before the loop, so messages with other tags do not prolong the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            // m_read moves past whatever is skipped, so a later call cannot find those messages;
            // count still sees them.
            while (m_read < m_messages.size()) {
                const Bytes &message = m_messages[m_read++];
                // The message is copied out while the lock is held, because a later push_back may
                // move the vector's elements.
                if (!message.empty() && message[0] == tag)
                    return message;
            }
            // A message may arrive just as the time runs out; while something is unread the loop
            // goes round once more instead of giving up.
            if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout && m_read >= m_messages.size())
                return {};
        }
    }
    // Looks through all messages since the start, also those that next has already returned or
    // passed over.
    std::size_t count(std::uint8_t tag)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        std::size_t n = 0;
        for (const Bytes &message : m_messages)
            n += !message.empty() && message[0] == tag;
        return n;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Bytes> m_messages;
    std::size_t m_read = 0;
};

// A server on 127.0.0.1 (a free port): accepts, keeps what comes, sends and closes on demand.
class LoopbackServer {
public:
    // The thread starts in the constructor's body, when all the members that serve uses already
    // exist.
    LoopbackServer() { m_thread = std::thread([this] { serve(); }); }
    ~LoopbackServer()
    {
        // Both calls come before join, since serve may still be waiting for a client or for data
        // and join waits for serve to return.
        m_listener.close();
        closePeer();
        m_thread.join();
    }
    int port() const { return m_listener.port(); }
    // 0 or 1, because serve accepts a single client.
    int accepted() const { return m_accepted; }
    // The server's accept may come a moment after the client's connect completed.
    bool waitAccepted(int count)
    {
        for (int i = 0; i < 500 && m_accepted < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return m_accepted == count;
    }
    std::string received()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_received;
    }
    // Waits up to 5 s (500 times 10 ms) until everything received equals the text, so extra bytes
    // make it fail too.
    bool waitFor(const std::string &text)
    {
        for (int i = 0; i < 500; ++i) {
            if (received() == text)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    bool waitClosed()
    {
        for (int i = 0; i < 500 && !m_closed; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return m_closed;
    }
    // m_peer is -1 until a client was accepted, so a test first waits for a sign of it, such as
    // received bytes. MSG_NOSIGNAL turns a write to a closed connection into an error instead of a
    // signal that would end the process.
    void send(const std::string &text) { ::send(m_peer, text.data(), text.size(), MSG_NOSIGNAL); }
    void closePeer()
    {
        // Only shut down here: recv in serve then returns, and serve closes the descriptor itself.
        if (m_peer >= 0)
            ::shutdown(m_peer, SHUT_RDWR);
    }

private:
    void serve()
    {
        const int peer = m_listener.accept();
        if (peer < 0)
            return;
        // Set before the counter, so whoever sees the accepted client can already send to it.
        m_peer = peer;
        ++m_accepted;
        char chunk[256];
        ssize_t n;
        while ((n = ::recv(peer, chunk, sizeof chunk, 0)) > 0) {
            // Locked for the append only and not during recv, so received() does not wait for the
            // network.
            std::lock_guard<std::mutex> guard(m_mutex);
            m_received.append(chunk, static_cast<std::size_t>(n));
        }
        m_closed = true;
        ::close(peer);
    }

    LoopbackListener m_listener;
    // The atomics pass between the server's thread and the test without the mutex, which guards
    // m_received.
    std::atomic<int> m_peer{-1};
    std::atomic<int> m_accepted{0};
    std::atomic<bool> m_closed{false};
    std::mutex m_mutex;
    std::string m_received;
    std::thread m_thread;
};

// A tag, one byte of length and the value, which may thus have at most 255 bytes: 92h with "hello"
// becomes 92 05 and the five letters.
Bytes message(std::uint8_t tag, const std::string &value)
{
    Bytes bytes{tag, static_cast<std::uint8_t>(value.size())};
    bytes.insert(bytes.end(), value.begin(), value.end());
    return bytes;
}

// The port goes low byte first: 5555 is 15B3h, so for connection 2 the message is 62 02 B3 15.
Bytes portMessage(int socket, int port)
{
    return Bytes{static_cast<std::uint8_t>(0x60 + socket), 2, static_cast<std::uint8_t>(port & 0xFF),
                 static_cast<std::uint8_t>(port >> 8)};
}

std::string text(const Bytes &message)
{
    // Skips the tag and the length; a message without a value, or the empty one next gives on a
    // timeout, yields an empty text.
    return message.size() > 2 ? std::string(message.begin() + 2, message.end()) : std::string();
}

// A tunnel that has passed the version check, with the settings' servers allowed.
struct Tunnel {
    explicit Tunnel(const std::wstring &ofd, const std::wstring &marking = L"")
    {
        Rvk10::FiscalPrinter::Settings settings;
        settings.OfdAddress = ofd;
        settings.MarkingServerAddress = marking;
        tunnel = std::make_unique<EthernetOverDriver>(&side, 69, EthernetOverDriver::allowedHostsOf(settings));
        tunnel->start();
        tunnel->onDataReceived(message(0x42, ""));
        // Waiting for this answer also ensures that the tunnel is serving messages before the test
        // goes on.
        EXPECT_EQ(side.next(0x02), (Bytes{0x02, 0x01, 0x03}));
    }
    ~Tunnel() { tunnel->stop(); }
    void fromRegister(const Bytes &bytes) { tunnel->onDataReceived(bytes); }
    // Asks connection `socket` to the host and port; the state the tunnel reports.
    Bytes connect(int socket, const std::string &host, int port)
    {
        // The port is sent ahead of the host. The state comes back under 10h plus the connection,
        // its last byte 1 for connected and 0 for refused or lost.
        fromRegister(portMessage(socket, port));
        fromRegister(message(static_cast<std::uint8_t>(0x70 + socket), host));
        return side.next(static_cast<std::uint8_t>(0x10 + socket));
    }

    // Declared before the tunnel, which is given a pointer to it: members are destroyed in reverse
    // order, so the tunnel goes first.
    RegisterSide side;
    std::unique_ptr<EthernetOverDriver> tunnel;
};

std::string tunnelLog()
{
    // The log may hold lines of earlier tests in the same process. A file that cannot be opened
    // gives an empty text.
    std::ifstream in(Rvk10::Utils::OSUtils::documentsFilePath("suite10/logs/ofd.log"));
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

}

TEST(Tunnel, TheVersionIsCheckedUntilTheRegisterConfirmsIt)
{
    RegisterSide side;
    EthernetOverDriver tunnel(&side, 69, {});
    EXPECT_EQ(tunnel.idleLimit(), 30000);
    EXPECT_EQ(EthernetOverDriver(nullptr, 94, {}).idleLimit(), 5000);
    tunnel.start();
    // Searched for before 01h, because next passes over earlier messages and would otherwise skip
    // this one.
    EXPECT_EQ(side.next(0x03), (Bytes{0x03, 0x00}));
    EXPECT_EQ(side.next(0x01), (Bytes{0x01, 0x00}));
    EXPECT_EQ(side.next(0x01), (Bytes{0x01, 0x00})) << "asked again until the register confirms";
    tunnel.onDataReceived(message(0x40, "\x04"));
    EXPECT_FALSE(side.next(0x01).empty()) << "a newer version of the register is not taken";
    EXPECT_TRUE(tunnel.needCheckVersion());
    tunnel.onDataReceived(message(0x40, "\x03"));
    // The confirmation need not have taken effect when onDataReceived returns, so the state is
    // polled for up to 5 s.
    for (int i = 0; i < 500 && tunnel.needCheckVersion(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(tunnel.needCheckVersion());
    tunnel.stop();
}

TEST(Tunnel, RelaysTheRegistersBytesToAnAllowedHostAndBack)
{
    LoopbackServer ofd;
    Tunnel link(L"127.0.0.1:" + std::to_wstring(ofd.port()));
    EXPECT_EQ(link.connect(2, "127.0.0.1", ofd.port()), (Bytes{0x12, 0x01, 0x01}));
    link.fromRegister(message(0x92, "hello"));
    // This also shows that the server has its client, which ofd.send needs.
    EXPECT_TRUE(ofd.waitFor("hello"));

    ofd.send("world");
    // The value is the room the register has: with 3 it gets "wor", and "ld" waits for the next
    // request.
    link.fromRegister(message(0x52, "\x03"));
    EXPECT_EQ(text(link.side.next(0x22)), "wor") << "no more than the register has room for";
    link.fromRegister(message(0x52, "\x10"));
    EXPECT_EQ(text(link.side.next(0x22)), "ld");

    // Bytes that came before the server closed reach the register before the loss does.
    ofd.send("xy");
    ofd.closePeer();
    for (int i = 0; i < 3000 && !link.tunnel->lossWaiting(2); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(link.tunnel->lossWaiting(2)) << "the tunnel sees the loss";
    // The one message counted is the report of the successful connect.
    EXPECT_EQ(link.side.count(0x12), 1u) << "no loss reported while data waits";
    link.fromRegister(message(0x52, "\x10"));
    EXPECT_EQ(text(link.side.next(0x22)), "xy");
    EXPECT_EQ(link.side.next(0x12), (Bytes{0x12, 0x01, 0x00}));
}

TEST(Tunnel, HostsTheSettingsDoNotAllowAreRefusedAndLogged)
{
    LoopbackServer ofd;
    LoopbackServer other;
    Tunnel link(L"127.0.0.1:" + std::to_wstring(ofd.port()), L"marking.invalid");
    // The same address with another port is refused, since the setting names a port.
    EXPECT_EQ(link.connect(0, "127.0.0.1", other.port()), (Bytes{0x10, 0x01, 0x00}));
    // Names are compared as given: localhost is refused although it leads to the same machine.
    EXPECT_EQ(link.connect(1, "localhost", ofd.port()), (Bytes{0x11, 0x01, 0x00})) << "a name the settings do not give";
    EXPECT_EQ(other.accepted(), 0);
    EXPECT_EQ(ofd.accepted(), 0);
    EXPECT_NE(tunnelLog().find("отклонено"), std::string::npos);
    EXPECT_EQ(link.connect(3, "127.0.0.1", ofd.port()), (Bytes{0x13, 0x01, 0x01}));
    EXPECT_TRUE(ofd.waitAccepted(1));

    EXPECT_EQ(EthernetOverDriver::parseAllowedHost(L"ofd.example:7777")[0].port, 7777);
    EXPECT_EQ(EthernetOverDriver::parseAllowedHost(L" ofd.example ")[0].host, L"ofd.example");
    // -1 stands for no port given; such an entry allows any port, as the next test relies on.
    EXPECT_EQ(EthernetOverDriver::parseAllowedHost(L"ofd.example")[0].port, -1);
    EXPECT_TRUE(EthernetOverDriver::parseAllowedHost(L"").empty());
}

TEST(Tunnel, AMalformedMessageClosesItsConnectionAndTheTunnelGoesOn)
{
    LoopbackServer ofd;
    Tunnel link(L"127.0.0.1");
    EXPECT_EQ(link.connect(1, "127.0.0.1", ofd.port()), (Bytes{0x11, 0x01, 0x01}));
    link.fromRegister(message(0x95, "x"));  // a connection that does not exist
    link.fromRegister(message(0x51, ""));   // a packet size without its byte
    EXPECT_EQ(link.side.next(0x11), (Bytes{0x11, 0x01, 0x00}));
    EXPECT_TRUE(ofd.waitClosed()) << "the connection of the malformed message is closed";
    link.fromRegister(message(0x42, ""));
    // The constructor of Tunnel already consumed the first such answer, so this one is new.
    EXPECT_EQ(link.side.next(0x02), (Bytes{0x02, 0x01, 0x03})) << "the tunnel thread still serves the register";
    EXPECT_TRUE(link.tunnel->isStarted());
    EXPECT_NE(tunnelLog().find("Некорректное сообщение 95"), std::string::npos);
}

TEST(Tunnel, WritesWithoutAConnectionAndHeldBackWrites)
{
    LoopbackServer ofd;
    Tunnel link(L"127.0.0.1:" + std::to_wstring(ofd.port()));
    link.fromRegister(message(0x90, "lost"));
    EXPECT_EQ(link.side.next(0x10), (Bytes{0x10, 0x01, 0x00})) << "nothing to write to";
    EXPECT_EQ(link.connect(0, "127.0.0.1", ofd.port()), (Bytes{0x10, 0x01, 0x01}));
    // A value of 1 starts holding writes back, and 0 below releases them in their order.
    link.fromRegister(message(0xB0, "\x01"));
    link.fromRegister(message(0x90, "ab"));
    link.fromRegister(message(0x90, "cd"));
    for (int i = 0; i < 3000 && link.tunnel->heldBackBytes(0) < 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(link.tunnel->heldBackBytes(0), 4u) << "held back while buffering";
    EXPECT_EQ(ofd.received(), "");
    // Built from a count and a character because the literal "\0" would convert to an empty string
    // and the message would lose its byte.
    link.fromRegister(message(0xB0, std::string(1, '\0')));
    EXPECT_TRUE(ofd.waitFor("abcd"));
}
