// The byte ports: settings and the read time-out model, the POSIX TCP port against loopback
// peers, the serial line over a pseudo-terminal pair, the ICMP echo (where the system allows
// ping sockets) and the USB and Bluetooth ports that this platform does not have.
#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "loopback_listener.h"
#include "transports/bluetooth_port.h"
#include "transports/icmp_port.h"
#include "transports/orbek_usb_port.h"
#include "transports/posix_fast_tcp_port.h"
#include "transports/posix_icmp_port.h"
#include "transports/posix_serial_port.h"
#include "transports/serial_port.h"
#include "transports/tcp_port.h"
#include "transports/usb_port.h"
#include "utils/encodings.h"
#include "utils/exception.h"

using namespace Rvk10;
using Ports::AbstractPort;

namespace {

using Listener = LoopbackListener;

std::unique_ptr<Ports::TcpPort> tcpPort(int port, int timeoutMs = 200)
{
    std::unique_ptr<Ports::TcpPort> tcp(Ports::TcpPort::create(false, Ports::TcpPort::TAG));
    tcp->setHost(L"127.0.0.1");
    tcp->setPort(port);
    tcp->setWaitTimeouts(timeoutMs, 100, 0);
    return tcp;
}

int openCode(AbstractPort &port)
{
    try {
        port.open();
        return 0;
    } catch (const Utils::Exception &e) {
        return e.code();
    }
}

// Counts how often the time-outs reach the link.
class CountingPort : public Ports::TcpPort {
public:
    CountingPort() : TcpPort("TEST") {}
    void open() override {}
    void close() override {}
    bool isOpened() const override { return false; }
    int write(const unsigned char *, std::size_t) override { return -1; }
    int read(unsigned char *, std::size_t) override { return -1; }
    void purge(bool) override {}
    bool isWithIntegrityControl() const override { return true; }
    void applyWaitTimeouts() override { ++applied; }
    int applied = 0;
};

class UsbSettings : public Ports::UsbPort {
public:
    void open() override {}
    void close() override {}
    bool isOpened() const override { return false; }
    int write(const unsigned char *, std::size_t) override { return -1; }
    int read(unsigned char *, std::size_t) override { return -1; }
    void purge(bool) override {}
    bool isWithIntegrityControl() const override { return false; }
    void applyWaitTimeouts() override {}
    int controlTransfer(int, int, int, int, unsigned char *, int, unsigned) override { return -1; }
    void resetDevice() override {}
};

}

TEST(Ports, SettingsAndTimeOuts)
{
    CountingPort port;
    EXPECT_EQ(port.timeout(), 100);
    EXPECT_EQ(port.interval(), 0);
    EXPECT_EQ(port.multiplier(), 0);
    EXPECT_FALSE(port.returnIfNoData());
    EXPECT_TRUE(port.autoReconnect());
    EXPECT_EQ(port.connectionTimeout(), 10000);
    port.setConnectionTimeout(2000);
    EXPECT_EQ(port.connectionTimeout(), 2000);
    port.setConnectionTimeout(-5);
    EXPECT_EQ(port.connectionTimeout(), 10000);
    port.setTimeout(500);
    EXPECT_EQ(port.applied, 0) << "storing alone does not reach the link";
    port.setWaitTimeouts(500, 100, 0);
    EXPECT_EQ(port.applied, 1);
    EXPECT_EQ(port.timeout(), 500);
    EXPECT_EQ(port.type(), LIBRVK_PORT_TCPIP);

    UsbSettings usb;
    usb.setDevicePath(L"auto");
    EXPECT_EQ(usb.devicePath(), L"");
    usb.setDevicePath(L"AUTO");
    EXPECT_EQ(usb.devicePath(), L"AUTO");
    EXPECT_EQ(usb.endpointIn(), 0xFF);
    EXPECT_THROW(Ports::OrbekUsbPort::create(), Utils::Exception);
    EXPECT_EQ(Ports::BluetoothPort::create(), nullptr);
    std::unique_ptr<Ports::SerialPort> serial(Ports::SerialPort::create());
    EXPECT_EQ(serial->subtype(), 4);
    EXPECT_FALSE(serial->isWithIntegrityControl());
    EXPECT_EQ(Ports::convertFileName(L"5"), L"/dev/ttyS5");
    EXPECT_EQ(Ports::convertFileName(L"/dev/ttyUSB0"), L"/dev/ttyUSB0");
    EXPECT_EQ(Ports::PosixSerialPort::speedOf(921600), static_cast<unsigned>(B115200));
    EXPECT_EQ(Ports::PosixSerialPort::speedOf(57600), static_cast<unsigned>(B57600));
}

TEST(Ports, TcpReadsWhatCameAndTellsALostPeer)
{
    Listener listener;
    for (bool fast : {false, true}) {
        std::unique_ptr<Ports::TcpPort> port(Ports::TcpPort::create(fast, Ports::TcpPort::TAG));
        EXPECT_EQ(port->subtype(), 2);
        EXPECT_TRUE(port->isWithIntegrityControl());
    }
    auto port = tcpPort(listener.port());
    ASSERT_EQ(openCode(*port), 0);
    const int peer = listener.accept();
    unsigned char buffer[16] = {};
    EXPECT_EQ(port->read(buffer, 1), 0) << "nothing came within the time-out";
    ::send(peer, "abc", 3, 0);
    EXPECT_EQ(port->read(buffer, 1), 1);
    EXPECT_EQ(buffer[0], 'a');
    EXPECT_TRUE(port->waitReadable(0)) << "the rest is kept";
    port->purge(true);
    EXPECT_FALSE(port->waitReadable(0));
    ::send(peer, "xyz", 3, 0);
    ::close(peer);
    EXPECT_EQ(port->read(buffer, 10), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 3), "xyz");
    EXPECT_EQ(port->read(buffer, 10), -1);
    port->close();
    EXPECT_FALSE(port->isOpened());
}

TEST(Ports, TcpConnectsByNameAndRefusesAClosedPort)
{
    Listener listener;
    auto port = tcpPort(listener.port());
    port->setHost(L"localhost");
    EXPECT_EQ(openCode(*port), 0);
    port->close();
    int closedPort;
    {
        Listener gone;
        closedPort = gone.port();
    }
    auto refused = tcpPort(closedPort);
    EXPECT_EQ(openCode(*refused), LIBRVK_ERROR_NO_CONNECTION);
    refused->setLog(false);
    unsigned char byte = 1;
    EXPECT_EQ(refused->write(&byte, 1), -1);
}

TEST(Ports, ATcpConnectionThatHangsEndsByItsTimeOutOrByClose)
{
    // A listener whose queue is full and that never accepts: further connections hang.
    Listener full(0);
    auto first = tcpPort(full.port());
    ASSERT_EQ(openCode(*first), 0);
    auto hanging = tcpPort(full.port());
    hanging->setConnectionTimeout(150);
    EXPECT_EQ(openCode(*hanging), LIBRVK_ERROR_NO_CONNECTION);

    // This connect would wait ten minutes: only a close from another thread ends it sooner. The
    // port is closed over and over until the open returns, as the first close may come before the
    // open has begun (a close before an open is not one that the open must see).
    hanging->setConnectionTimeout(600000);
    auto opening = std::async(std::launch::async, [&] { return openCode(*hanging); });
    do {
        hanging->close();
    } while (opening.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready);
    EXPECT_EQ(opening.get(), LIBRVK_ERROR_NO_CONNECTION) << "close() from another thread ends the wait";
}

// close() may come from another thread at any moment of an open, also while the open replaces
// the descriptors that a close uses to wake it. Each round closes the port over and over until its
// open has returned (a listener's thread takes and drops the connections); the port ends closed
// and opens again.
TEST(Ports, ATcpPortClosedFromAnotherThreadWhileItOpensEndsClosedAndOpensAgain)
{
    Listener listener(64);
    std::thread accepting([&] {
        for (int peer; (peer = listener.accept()) >= 0;)
            ::close(peer);
    });
    auto port = tcpPort(listener.port());
    for (int round = 0; round < 50; ++round) {
        auto opening = std::async(std::launch::async, [&] { return openCode(*port); });
        int closes = 0;
        do {
            port->close();
            ++closes;
        } while (opening.wait_for(std::chrono::seconds(0)) != std::future_status::ready);
        const int opened = opening.get();
        EXPECT_TRUE(opened == 0 || opened == LIBRVK_ERROR_NO_CONNECTION) << "round " << round << ": " << opened;
        port->close();
        EXPECT_FALSE(port->isOpened()) << "round " << round << " after " << closes << " closes";
    }
    EXPECT_EQ(openCode(*port), 0);
    EXPECT_TRUE(port->isOpened());
    port->close();
    listener.close();
    accepting.join();
}

// A TCP port that runs close() on another thread, and waits for it, at one moment of its next
// open: while the host is resolved, or once the connection is made but not yet the port's.
namespace {

class ClosedWhileOpeningPort : public Ports::PosixTcpPort {
public:
    enum Moment { None, WhileResolving, OnceConnected };

    ClosedWhileOpeningPort() : PosixTcpPort(Ports::TcpPort::TAG) {}
    Moment closeAt = None;

protected:
    std::vector<std::uint32_t> resolve() override
    {
        std::vector<std::uint32_t> addresses = PosixTcpPort::resolve();
        closeOnceAt(WhileResolving);
        return addresses;
    }
    int connectAddress(std::uint32_t address, int interrupt) override
    {
        const int fd = PosixTcpPort::connectAddress(address, interrupt);
        if (fd >= 0)
            closeOnceAt(OnceConnected);
        return fd;
    }

private:
    void closeOnceAt(Moment moment)
    {
        if (closeAt != moment)
            return;
        closeAt = None;
        std::thread([this] { close(); }).join();
    }
};

}

// A close() that returned while an open was under way wins over it at every moment of the open:
// the open fails as an unconnected port's does, the port stays closed, and the next open connects.
TEST(Ports, ATcpPortClosedAtAnyMomentOfItsOpenStaysClosed)
{
    const struct {
        const char *name;
        ClosedWhileOpeningPort::Moment moment;
    } cases[] = {
        {"while the host is resolved", ClosedWhileOpeningPort::WhileResolving},
        {"once the connection is made", ClosedWhileOpeningPort::OnceConnected},
    };
    Listener listener;
    for (const auto &c : cases) {
        ClosedWhileOpeningPort port;
        port.setHost(L"127.0.0.1");
        port.setPort(listener.port());
        port.closeAt = c.moment;
        EXPECT_EQ(openCode(port), LIBRVK_ERROR_NO_CONNECTION) << c.name;
        EXPECT_FALSE(port.isOpened()) << c.name;
        EXPECT_EQ(openCode(port), 0) << c.name;
        EXPECT_TRUE(port.isOpened()) << c.name;
        port.close();
        EXPECT_FALSE(port.isOpened()) << c.name;
    }
    listener.close();
}

TEST(Ports, ASendToAPeerThatStopsReadingFailsWithinTheConnectionTimeOut)
{
    // The peer takes the connection and never reads: once both sides' buffers are full, a
    // send can make no progress.
    Listener listener;
    auto port = tcpPort(listener.port());
    port->setConnectionTimeout(200);
    ASSERT_EQ(openCode(*port), 0);
    const int peer = listener.accept();
    ASSERT_GE(peer, 0);
    port->setLog(false);
    const std::vector<unsigned char> frame(64u << 20, 0x5A);
    auto sending = std::async(std::launch::async, [&] { return port->write(frame.data(), frame.size()); });
    // A generous safety net only: a send that hangs would keep the test waiting for good.
    const bool ended = sending.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!ended)
        port->close();
    EXPECT_TRUE(ended) << "the send waited on the peer for good";
    EXPECT_EQ(sending.get(), -1);
    unsigned char byte = 0;
    EXPECT_EQ(port->read(&byte, 1), -1) << "a link whose send failed is broken";
    ::close(peer);
}

TEST(Ports, TheFastTcpPortReconnectsByItself)
{
    Listener listener;
    Ports::PosixFastTcpPort port(Ports::TcpPort::TAG);
    port.setHost(L"127.0.0.1");
    port.setPort(listener.port());
    port.setReconnectPause(10);
    ASSERT_EQ(openCode(port), 0);
    ::close(listener.accept());
    EXPECT_TRUE(port.reconnect());
    EXPECT_TRUE(port.isOpened());
    port.setAutoReconnect(false);
    EXPECT_FALSE(port.reconnect());
    EXPECT_FALSE(port.isOpened());
}

TEST(Ports, TheSerialLineOverAPseudoTerminalPair)
{
    int master = -1;
    int slave = -1;
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    Ports::PosixSerialPort port;
    port.setFileName(Utils::Encodings::to_wchar(name, Utils::Encodings::UTF8));
    port.setBaudRate(921600);
    port.setParity(LIBRVK_PORT_PARITY_EVEN);
    port.setStopBits(LIBRVK_PORT_SB_2);
    ASSERT_EQ(openCode(port), 0);
    termios line{};
    ASSERT_EQ(::tcgetattr(master, &line), 0);
    EXPECT_EQ(::cfgetospeed(&line), static_cast<speed_t>(B115200));
    EXPECT_TRUE(line.c_cflag & CSTOPB);
    EXPECT_TRUE(line.c_iflag & INPCK) << "even parity checks its input (the terminal pair keeps no parity bits)";
    EXPECT_FALSE(line.c_lflag & ICANON);
    port.setWaitTimeouts(200, 150, 0);
    ASSERT_EQ(::tcgetattr(master, &line), 0);
    EXPECT_EQ(line.c_cc[VTIME], 2) << "150 ms of inter-byte time is two tenths";

    const unsigned char hello[] = {'h', 'i', 0x24, 0x26};
    EXPECT_EQ(port.write(hello, sizeof hello), 4);
    unsigned char buffer[16] = {};
    // The terminal pair hands bytes over through the kernel's work queue, which a loaded
    // machine may run late: the reads that expect bytes wait long, as a safety net only.
    std::size_t got = 0;
    for (int round = 0; round < 100 && got < 4; ++round) {
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, 100) > 0) {
            const ssize_t n = ::read(master, buffer + got, sizeof buffer - got);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
    }
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(std::memcmp(buffer, hello, 4), 0);
    EXPECT_EQ(port.read(buffer, 1), 0) << "nothing came within the time-out";
    EXPECT_EQ(::write(master, "abc", 3), 3);
    port.setWaitTimeouts(10000, 150, 0);
    EXPECT_EQ(port.read(buffer, 2), 2);
    port.setWaitTimeouts(200, 150, 0);
    EXPECT_EQ(port.read(buffer, 5), 1) << "what is left, when the time-out ends";
    EXPECT_EQ(buffer[0], 'c');
    ::close(master);
    EXPECT_EQ(port.read(buffer, 1), -1) << "a line whose other end hung up is broken";
    port.close();

    Ports::PosixSerialPort missing;
    missing.setFileName(L"/nonexistent/tty");
    EXPECT_EQ(openCode(missing), LIBRVK_ERROR_PORT_NOT_AVAILABLE);
}

TEST(Ports, IcmpEchoRequestAndReplyLayout)
{
    const unsigned char odd[] = {0x01, 0x02, 0x03};
    // 0x0201 + 0x03 = 0x0204; ones' complement.
    EXPECT_EQ(Ports::IcmpPort::checksum(reinterpret_cast<const unsigned short *>(odd), 3), 0xFDFB);
    const std::vector<std::uint8_t> packet = Ports::PosixIcmpPort::createPacket(7, 32, 0x1122334455667788ULL);
    ASSERT_EQ(packet.size(), 32u);
    EXPECT_EQ(packet[0], 8);
    EXPECT_EQ(packet[1], 0);
    EXPECT_EQ(packet[6], 7);
    EXPECT_EQ(packet[8], 0x88);
    const std::vector<std::uint8_t> filler{0xEF, 0xBE, 0xAD, 0xDE, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(packet.begin() + 16, packet.begin() + 24), filler);
    EXPECT_EQ(std::vector<std::uint8_t>(packet.begin() + 24, packet.end()), filler);
    EXPECT_EQ(Ports::IcmpPort::checksum(reinterpret_cast<const unsigned short *>(packet.data()), 32), 0)
        << "a packet with its checksum sums to zero";

    Ports::PosixIcmpPort port("ICMP");
    std::vector<std::uint8_t> reply = packet;
    reply[0] = 0;
    EXPECT_EQ(port.decode(reply.data(), 32, 0x55667788 + 12), 12) << "a reply without its IP header";
    std::vector<std::uint8_t> withHeader(20, 0);
    withHeader[0] = 0x45;
    withHeader.insert(withHeader.end(), reply.begin(), reply.end());
    EXPECT_EQ(port.decode(withHeader.data(), static_cast<int>(withHeader.size()), 0x55667788 + 3), 3);
    reply[0] = 3;
    EXPECT_EQ(port.decode(reply.data(), 32, 0), -1) << "destination unreachable";
    EXPECT_EQ(port.decode(reply.data(), 10, 0), -1) << "too short";
}

TEST(Ports, IcmpPingOfTheLoopbackWhereTheSystemAllowsPingSockets)
{
    std::unique_ptr<Ports::IcmpPort> port(Ports::IcmpPort::create("ICMP"));
    try {
        port->open();
    } catch (const Utils::Exception &e) {
        EXPECT_EQ(e.code(), LIBRVK_ERROR_NO_CONNECTION);
        GTEST_SKIP() << "unprivileged ping sockets are not available here (net.ipv4.ping_group_range)";
    }
    EXPECT_EQ(port->ping(L"127.0.0.1", 0, 32), -1) << "no time to wait for the reply";
    EXPECT_GE(port->ping(L"127.0.0.1", 2000, 2000), 0);
    port->close();
}
