// The I/O layer: its contract (time-outs, open and close, logs and dump
// lines), the transport factory, the framing side of connection URIs and the
// TCP transport on loopback.
#include "io/IoLayer.h"
#include "io/SerialIO.h"
#include "io/SslSocketIO.h"
#include "io/TcpSocketIO.h"
#include "printerprotocol/ConnectionUri.h"
#include "printerprotocol/ProtocolV1.h"
#include "printerprotocol/ProtocolV2.h"
#include "support/LogCapture.h"
#include "support/Loopback.h"
#include "support/ScriptedLink.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using oxtest::Bytes;
using oxtest::LogCapture;
using oxtest::ScriptedLink;

// Drives links through short exchanges and checks three things together: the return value, the
// link's own hex logs and the lines written to the captured log. The IoLayer tests use a
// ScriptedLink, whose reads the test feeds beforehand; the factory and URI tests build links and
// framings from text and inspect the resulting type and settings; the TCP tests talk to a Listener
// in the same process. LogCapture is shared by the whole program, so a test clears it right before
// the step whose lines it counts or searches. With TCP, the client opens first and the listener
// accepts afterwards.
TEST(IoLayer, ContractOfTheBase)
{
    ScriptedLink link;
    EXPECT_EQ(link.timeout(), std::chrono::milliseconds(10000));
    // A negative time-out becomes 0 and is neither stored nor refused.
    link.setTimeout(std::chrono::milliseconds(-5));
    EXPECT_EQ(link.timeout(), std::chrono::milliseconds(0));
    EXPECT_EQ(link.write("x", 1), -1);
    ASSERT_TRUE(link.open());
    // Clearing here drops what the first open logged. The second open must then succeed without a
    // line of its own, which shows that it did nothing.
    LogCapture::clear();
    EXPECT_TRUE(link.open());
    EXPECT_FALSE(LogCapture::contains("open()"));
    link.close();
    link.close();
    EXPECT_EQ(LogCapture::count("close()"), 1u);
}

// The write log takes two hex digits a byte. Starting from 8090 characters, 4 bytes would make
// 8098 and are left out whole, not cut to fit; 3 bytes make 8096 and are still taken.
TEST(IoLayer, WriteLogIsCapped)
{
    ScriptedLink link;
    link.open();
    link.writeLog = std::string(8090, '0');
    link.write("\x01\x02\x03\x04", 4);
    EXPECT_EQ(link.writeLog.size(), 8090u);
    link.write("\x01\x02\x03", 3);
    EXPECT_EQ(link.writeLog.size(), 8096u);
}

TEST(IoLayer, DumpLines)
{
    ScriptedLink link;
    link.open();
    LogCapture::clear();
    // The dump line separates the bytes with spaces, while writeLog runs the same digits together.
    link.write("\x05\x0A\xFF", 3);
    EXPECT_TRUE(LogCapture::contains("-> 05 0A FF"));
    EXPECT_EQ(link.writeLog, "050AFF");
    char buffer[4];
    // Makes the next read fail, which must show as -1 and as a dump line of its own.
    link.feedFailure();
    EXPECT_EQ(link.read(buffer, 2), -1);
    EXPECT_TRUE(LogCapture::contains("<- FAIL"));
}

// The write log and the dump lines hide exactly the masked bytes: where a
// mask spans two writes of one frame, where a frame has two masks (a password
// and the check value that would give it back) and where a mask runs past
// the frame. Reads are hidden while masked, and only then.
TEST(IoLayer, MaskedBytesStayHidden)
{
    struct Case {
        const char* name;
        std::size_t chunk; // bytes a write takes at most (0: all)
        // Pairs of offset and length. Offsets count from the start of the frame, not from the
        // start of a single write.
        std::vector<std::pair<std::size_t, std::size_t>> masks;
        const char* log;
        std::vector<const char*> lines;
    };
    // In "a mask across two writes" the mask {3, 2} covers offsets 3 and 4. With 4 bytes a write,
    // offset 3 ends the first dump line and offset 4 begins the second, so the link has to carry
    // its position in the frame from one write to the next.
    const Case cases[] = {
        {"no mask", 0, {}, "010203040506", {"-> 01 02 03 04 05 06"}},
        {"one mask", 0, {{1, 2}}, "01****040506", {"-> 01 ** ** 04 05 06"}},
        {"password and check value", 0, {{1, 2}, {5, 1}}, "01****0405**", {"-> 01 ** ** 04 05 **"}},
        {"a mask across two writes", 4, {{3, 2}}, "010203****06", {"-> 01 02 03 **", "-> ** 06"}},
        {"a mask in the second write", 4, {{4, 2}}, "01020304****", {"-> 01 02 03 04", "-> ** **"}},
        {"a mask past the end", 0, {{4, 10}}, "01020304****", {"-> 01 02 03 04 ** **"}},
    };
    const char data[] = "\x01\x02\x03\x04\x05\x06";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLink link;
        link.open();
        link.writeChunk = c.chunk;
        for (const auto& [offset, length] : c.masks)
            link.maskWrite(offset, length);
        LogCapture::clear();
        // Sends the rest until all 6 bytes are out, as a caller must after a short write: with a
        // chunk of 4 the writes take 4 and then 2 bytes.
        for (std::size_t sent = 0; sent < 6;) {
            const long long n = link.write(data + sent, 6 - sent);
            ASSERT_GT(n, 0);
            sent += static_cast<std::size_t>(n);
        }
        link.clearWriteMask();
        EXPECT_EQ(link.writeLog, c.log);
        for (const char* line : c.lines)
            EXPECT_TRUE(LogCapture::contains(line)) << line;
        // The number of write lines must match too; otherwise an additional line showing the bytes
        // unmasked would go unnoticed.
        EXPECT_EQ(LogCapture::count("-> "), c.lines.size());
    }

    ScriptedLink link;
    link.open();
    // Two separate pieces: a read returns one of them even though the buffer has room for both, so
    // the mask can be lifted between the two reads.
    link.feed({0xAB, 0xCD, 0xEF});
    link.feed({0x12});
    char buffer[8];
    LogCapture::clear();
    link.maskReads(true);
    EXPECT_EQ(link.read(buffer, sizeof buffer), 3);
    link.maskReads(false);
    EXPECT_EQ(link.read(buffer, sizeof buffer), 1);
    EXPECT_EQ(link.readLog, "******12");
    EXPECT_TRUE(LogCapture::contains("<- ** ** **"));
    EXPECT_TRUE(LogCapture::contains("<- 12"));
    // Searches the whole captured text for the first hidden byte, so any log line with these two
    // capital letters in it would fail the test.
    EXPECT_FALSE(LogCapture::contains("AB"));
}

TEST(TransportFactory, ChoosesTheTransportByScheme)
{
    using oxtools::IoLayer;
    LogCapture::clear();
    // An empty URI quietly gives a link that never opens; a text that is no URI gives an
    // unreliable link as well, but with a complaint in the log.
    EXPECT_FALSE(IoLayer::createFromURI("")->open());
    EXPECT_FALSE(LogCapture::contains("io_url looks bad"));
    EXPECT_FALSE(IoLayer::createFromURI("STUB")->is_reliable());
    EXPECT_TRUE(LogCapture::contains("io_url looks bad: STUB"));
    auto udp = IoLayer::createFromURI("udp://127.0.0.1:1");
    EXPECT_TRUE(LogCapture::contains("invalid uri scheme: udp, returning stub iolayer"));

    LogCapture::clear();
    // A bare device name gets "/dev/" put before it; the full path further down stays as it is.
    auto serial = IoLayer::createFromURI("serial://ttyUSB0");
    auto* s = dynamic_cast<oxtools::SerialIO*>(serial.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->devicePath(), "/dev/ttyUSB0");
    EXPECT_EQ(s->baudRate(), 4800);
    EXPECT_TRUE(LogCapture::contains("Empty baudrate, using default: 4800"));
    // The digits at the front of "9600x" count and the rest is ignored. "abc" below has no digits,
    // so it is reported as bad.
    auto fast = IoLayer::createFromURI("serial:///dev/ttyS0?baudrate=9600x&stopbits=2&parity=even");
    auto* f = dynamic_cast<oxtools::SerialIO*>(fast.get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->devicePath(), "/dev/ttyS0");
    EXPECT_EQ(f->baudRate(), 9600);
    EXPECT_EQ(f->stopBits(), oxtools::SerialIO::TwoStop);
    EXPECT_EQ(f->parity(), oxtools::SerialIO::EvenParity);
    LogCapture::clear();
    // Parity names are case-sensitive: "Even" is reported and leaves no parity, where "even" was
    // accepted.
    auto bad = IoLayer::createFromURI("serial://x?baudrate=abc&parity=Even");
    EXPECT_TRUE(LogCapture::contains("Empty/bad baudrate `abc`"));
    EXPECT_TRUE(LogCapture::contains("Bad parity `Even`"));
    EXPECT_EQ(dynamic_cast<oxtools::SerialIO*>(bad.get())->parity(), oxtools::SerialIO::NoParity);

    EXPECT_TRUE(IoLayer::createFromURI("tcp://127.0.0.1:5000")->is_reliable());
    LogCapture::clear();
    IoLayer::createFromURI("tcp://127.0.0.1");
    EXPECT_TRUE(LogCapture::contains("Empty/bad port value. Using default `7778`"));
    EXPECT_NE(dynamic_cast<oxtools::SslSocketIO*>(IoLayer::createFromURI("https://127.0.0.1").get()), nullptr);
    // A descriptor that is not a number throws, unlike an unknown scheme, which falls back to the
    // stub link.
    EXPECT_THROW(IoLayer::createFromURI("tcpfd://x"), std::invalid_argument);
}

TEST(ConnectionUri, FramingKeys)
{
    using namespace oxdrv;
    // The framing keys come from the URI text alone. The link is handed over separately, so a stub
    // will do and nothing connects.
    auto v2 = getProtocolFromString("tcp://127.0.0.1:1?protocol=v2&timeout=5000", oxtools::IoLayer::createFromURI("stub"));
    ASSERT_NE(dynamic_cast<ProtocolV2*>(v2.get()), nullptr);
    EXPECT_EQ(v2->timeout(), 5000);
    // Only the exact value "v2" selects the second framing; other spellings, and text that is no
    // URI, get the first.
    for (const char* other : {"tcp://h:1?protocol=V2", "tcp://h:1?protocol=2", "not a uri"})
        EXPECT_NE(dynamic_cast<ProtocolV1*>(getProtocolFromString(other, oxtools::IoLayer::createFromURI("stub")).get()), nullptr);

    // Without an ack_timeout of its own, the wait for the acknowledgement takes over the general
    // time-out, here 15000 for both. The "ms" after the digits is ignored.
    auto enforced = getProtocolFromString("tcp://h:1?enq_mode=1&timeout=15000ms", oxtools::IoLayer::createFromURI("stub"));
    auto* v1 = dynamic_cast<ProtocolV1*>(enforced.get());
    EXPECT_TRUE(v1->enqEnforced());
    EXPECT_EQ(v1->timeout(), 15000);
    EXPECT_EQ(v1->ackTimeout(), 15000);
    EXPECT_FALSE(dynamic_cast<ProtocolV1*>(getProtocolFromString("tcp://h:1?enq_mode=enforced", oxtools::IoLayer::createFromURI("stub")).get())->enqEnforced());

    LogCapture::clear();
    // An acknowledgement time-out under a second is only warned about: the 500 stays in force.
    auto shortAck = getProtocolFromString("tcp://h:1?timeout=3000&ack_timeout=500", oxtools::IoLayer::createFromURI("stub"));
    EXPECT_EQ(dynamic_cast<ProtocolV1*>(shortAck.get())->ackTimeout(), 500);
    EXPECT_TRUE(LogCapture::contains("ack_timeout too short <1 second"));
    LogCapture::clear();
    getProtocolFromString("tcp://h:1?ack_timeout=20000", oxtools::IoLayer::createFromURI("stub"));
    EXPECT_TRUE(LogCapture::contains("ACK timeout > timeout"));
    EXPECT_TRUE(LogCapture::contains("Empty/bad timeout value `???`"));
    LogCapture::clear();
    getProtocolFromString("tcp://h:1?timeout=1&ack_timeout=soon", oxtools::IoLayer::createFromURI("stub"));
    EXPECT_TRUE(LogCapture::contains("invalid ack_timeout value"));

    auto plain = getProtocolFromString("tcp://h:1?plain_transfer=on", oxtools::IoLayer::createFromURI("stub"));
    EXPECT_TRUE(dynamic_cast<ProtocolV1*>(plain.get())->plainTransferEnabled());
    auto automatic = getProtocolFromString("tcp://h:1?plain_transfer=auto", oxtools::IoLayer::createFromURI("stub"));
    EXPECT_TRUE(dynamic_cast<ProtocolV1*>(automatic.get())->plainTransferAutomatic());

    EXPECT_EQ(getUriPath("serial://COM1?baudrate=1"), "COM1");
    EXPECT_EQ(getUriPath("serial:///dev/ttyS0"), "/dev/ttyS0");
    EXPECT_EQ(getUriHostPort("tcp://10.0.0.5:5000").port, 5000);
    // 70000 is beyond the largest port, 65535, so the default port is used.
    EXPECT_EQ(getUriHostPort("tcp://10.0.0.5:70000").port, 7778);
    EXPECT_FALSE(isConnectUriValid("127.0.0.1:7778"));
    EXPECT_TRUE(isConnectUriValid("tcp://127.0.0.1:7778"));
}

namespace {

// A listening socket on 127.0.0.1 with a port from the system.
struct Listener {
    Listener() { fd = oxtest::loopbackListener(port); }
    ~Listener()
    {
        if (peer >= 0)
            ::close(peer);
        ::close(fd);
    }
    // Blocks until a client has connected, so the client's open comes first.
    void accept() { peer = ::accept(fd, nullptr, nullptr); }
    // Waits (up to a safety limit) until the client's side has acknowledged every byte the peer
    // sent: they lie in the client's receive buffer then.
    bool waitDelivered() const
    {
        for (int i = 0; i < 30000; ++i) {
            int unacknowledged = 0;
            // SIOCOUTQ gives the bytes in the peer's send queue that are not yet acknowledged; 0
            // means that the client's kernel has them all.
            if (::ioctl(peer, SIOCOUTQ, &unacknowledged) != 0)
                return false;
            if (unacknowledged == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    int fd;
    // -1 means no connection. A test that closes the peer itself must set this back, or the
    // destructor would close that number a second time.
    int peer = -1;
    std::uint16_t port;
};

} // namespace

TEST(TcpTransport, ReadsWritesTimeOutsAndPeerClose)
{
    Listener listener;
    oxtools::TcpSocketIO io("127.0.0.1", listener.port);
    io.setTimeout(std::chrono::milliseconds(50));
    LogCapture::clear();
    // Succeeds before accept() is called, because the system completes the handshake for a
    // listening socket.
    ASSERT_TRUE(io.open());
    EXPECT_TRUE(LogCapture::contains("set socket nodelay to true"));
    EXPECT_TRUE(LogCapture::contains("set socket keepalive to true"));
    listener.accept();

    ::send(listener.peer, "abc", 3, 0);
    char buffer[10];
    EXPECT_EQ(io.read(buffer, 10), 3);
    // Silence until the time-out gives 0 and leaves the link open; only a failure gives -1.
    EXPECT_EQ(io.read(buffer, 10), 0);
    EXPECT_TRUE(io.opened());
    EXPECT_EQ(io.write("hello", 5), 5);
    char got[5];
    EXPECT_EQ(::recv(listener.peer, got, 5, MSG_WAITALL), 5);

    ::send(listener.peer, "12345", 5, 0);
    // Without this wait clear() could run before the bytes arrive and find fewer than 5, or none.
    ASSERT_TRUE(listener.waitDelivered());
    LogCapture::clear();
    EXPECT_TRUE(io.clear());
    EXPECT_TRUE(LogCapture::contains("5 bytes in recv buffer, clearing now"));
    EXPECT_EQ(io.read(buffer, 10), 0);

    ::close(listener.peer);
    listener.peer = -1;
    LogCapture::clear();
    // The peer's close is a failure, not a time-out: the read gives -1 and the link closes itself.
    EXPECT_EQ(io.read(buffer, 10), -1);
    EXPECT_TRUE(LogCapture::contains("read problem: End of file"));
    EXPECT_FALSE(io.opened());
}

TEST(TcpTransport, RefusedConnectAndAdoptedDescriptor)
{
    std::uint16_t closedPort;
    {
        // Borrows a port from the system and gives it back at the end of the block, so that
        // nothing listens there when the connect is tried.
        Listener gone;
        closedPort = gone.port;
    }
    oxtools::TcpSocketIO refused("127.0.0.1", closedPort);
    refused.setTimeout(std::chrono::milliseconds(200));
    EXPECT_FALSE(refused.open());
    EXPECT_FALSE(refused.opened());

    Listener listener;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(listener.port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    listener.accept();
    // The descriptor is already connected, so the link counts as opened without a call of open().
    auto adopted = oxtools::IoLayer::createFromURI("tcpfd://" + std::to_string(fd));
    EXPECT_TRUE(adopted->opened());
    EXPECT_EQ(adopted->write("x", 1), 1);
}
