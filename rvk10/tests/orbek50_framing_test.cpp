// The protocol 5.0 framing layer on an in-memory port: frame building and escaping with the
// protocol's worked examples, frame kinds, numbering, device reports, routing to callbacks
// and the poll thread.
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <thread>

#include "scripted_port.h"
#include "transports/orbek50_low_transport.h"
#include "transports/transport_exception.h"
#include "utils/exception.h"

using Rvk10::FiscalPrinter::PacketOverflowException;
using Rvk10::FiscalPrinter::TransportException;
using Rvk10::FiscalPrinter::Orbek::ITransportDataCallback;
using Rvk10::FiscalPrinter::Orbek::Orbek50LowTransport;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Turns bytes written as hexadecimal text into a vector. Reading stops at the first item that is
// not a hexadecimal number, and an empty text gives no bytes.
Bytes hex(const char *text)
{
    Bytes bytes;
    std::istringstream in(text);
    unsigned value;
    while (in >> std::hex >> value)
        bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

// Records what a channel callback is given. With polling on, the calls come from the poll thread
// while the test waits, hence the mutex and the atomic counter.
struct Collector : ITransportDataCallback {
    std::mutex mutex;
    std::vector<Bytes> received;
    std::atomic<int> reinits{0};
    void onDataReceived(const Bytes &payload) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        received.push_back(payload);
    }
    void onTransportReinit() override { ++reinits; }
    std::size_t count()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return received.size();
    }
};

// A framing layer on a scripted port, open and active (the poll thread off unless asked).
struct Link {
    explicit Link(bool integrity = true, bool polling = false)
    {
        port = new ScriptedPort(integrity);
        low.setPort(port);
        low.open();
        // A running poll thread could take the fed bytes before the test's own recv sees them.
        // Deactivating also means that data of channel users is not sent until a test calls
        // activate.
        if (!polling)
            low.deactivate(false);
    }
    ~Link() { low.close(); }
    // One frame read as a query would read it.
    bool recv(Bytes &payload, bool &isAck, int &frameId, int &channel, std::vector<int> channels = {0xC3})
    {
        return low.recv(channels, payload, 200, isAck, frameId, channel, true);
    }
    ScriptedPort *port;
    Orbek50LowTransport low{nullptr};
};

}

TEST(Orbek50Framing, PacksTheWorkedExamples)
{
    // The length in bytes 3 and 4, lowest first, counts the frame without its escapes. The second
    // example has 13 bytes on the wire but the length 0Bh = 11, because 24h and 26h in the payload
    // each gain a 26h in front.
    struct Case {
        int id;
        int channel;
        std::uint8_t flags;
        Bytes payload;
        const char *wire;
    };
    const Case cases[] = {
        {0x20, 0xF7, 0x40, {0x74, 0x65, 0x73, 0x74}, "24 40 0D 00 20 01 F7 40 74 65 73 74 65"},
        {0x21, 0xC3, 0x44, {0x24, 0x26}, "24 40 0B 00 21 01 C3 44 26 24 26 26 BE"},
        {0x20, 0xC2, 0x40, {}, "24 40 09 00 20 01 C2 40 6C"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Orbek50LowTransport::pack(c.id, c.channel, c.flags, c.payload), hex(c.wire)) << c.wire;
    EXPECT_EQ(Orbek50LowTransport::crc(nullptr, 0), 0);
    // The checksum is the sum of the bytes cut to eight bits: FFh + 02h = 101h gives 01h. In a
    // frame it leaves out the start byte and the escapes.
    const Bytes sum = hex("FF 02");
    EXPECT_EQ(Orbek50LowTransport::crc(sum.data(), 2), 0x01);
}

TEST(Orbek50Framing, SendsWithFlagsByLinkIntegrityAndNumbersFrames)
{
    Link tcp(true);
    EXPECT_EQ(tcp.low.send(0xF7, hex("74 65 73 74"), -1), 0x20);
    EXPECT_EQ(tcp.port->frames().back(), hex("24 40 0D 00 20 01 F7 40 74 65 73 74 65"));
    EXPECT_EQ(tcp.low.send(0xC3, {}, -1), 33);
    EXPECT_EQ(tcp.low.send(0xC3, {}, 255), 255) << "an explicit id is used as it is";
    // The explicit id counts as the last one used, otherwise 34 would follow here. The number 32
    // is skipped on the way round and is given out only when numbering starts.
    EXPECT_EQ(tcp.low.send(0xC3, {}, -1), 33) << "after 255 the numbering goes on at 33";
    tcp.low.resetID(false);
    EXPECT_EQ(tcp.low.send(0xC3, {}, -1), 32);

    // A link that does not guarantee integrity asks for acknowledgements, which shows in the
    // flags: 44h here against 40h on the first link.
    Link serial(false);
    EXPECT_TRUE(serial.low.isRequestAckMode());
    serial.low.send(0xC3, hex("24 26"), 0x21);
    EXPECT_EQ(serial.port->frames().back(), hex("24 40 0B 00 21 01 C3 44 26 24 26 26 BE"));
}

TEST(Orbek50Framing, RefusesAFrameLargerThanTheLimitWithoutUsingAnId)
{
    Link link;
    // An empty frame takes 9 bytes and fits. Twelve bytes that need no escape make 9 + 12 = 21,
    // one more than the limit of 20.
    link.low.updateMaxPacketSize(20);
    link.low.send(0xC3, {}, -1);
    try {
        link.low.send(0xC3, Bytes(12, 0x31), -1);
        FAIL();
    } catch (const PacketOverflowException &e) {
        EXPECT_STREQ(e.what(), "Размер пакета превышен (21 > 20)");
    }
    EXPECT_EQ(link.port->frames().size(), 1u);
    // The first frame took 32, so 33 shows that the refused one did not use up a number.
    EXPECT_EQ(link.low.send(0xC3, {}, -1), 33);
}

TEST(Orbek50Framing, ReadsFramesByKind)
{
    // One frame fed to the port and what recv should make of it. When a code is expected, only
    // that code and the two ids are compared, since the call ends in an exception.
    struct Case {
        const char *wire;
        int code;  // transport error code, -1 for none
        bool result;
        bool ack;
        // For an error this is the packet id in the exception, which is 0 when the frame itself
        // could not be accepted, as with a bad checksum or length.
        int frameId;
        int channel;
        const char *payload;
        int expectedId;
    };
    const Case cases[] = {
        // A data frame of the channel waited for; its escaped 24h 26h come back unchanged.
        {"24 40 0E 00 18 C3 01 40 05 30 30 26 24 26 26 19", -1, true, false, 0x18, 0xC3, "05 30 30 24 26", 0},
        // An acknowledgement of host frame 21h.
        {"24 40 09 00 21 C3 01 42 70", -1, true, true, 0x21, 0, "", 0},
        // The device's CRC report about frame 21h: code 1, packet id 21h.
        {"24 40 0D 00 21 C3 01 41 00 34 41 21 09", 1, false, false, 0x21, 0, "", 0},
        // Unexpected numbering: code 8 with the id the device expected.
        {"24 40 0D 00 22 C3 01 41 00 38 41 25 12", 8, false, false, 0x22, 0, "", 0x25},
        // A damaged frame (checksum off by one): code 2.
        {"24 40 09 00 21 C3 01 42 71", 2, false, false, 0, 0, "", 0},
        // An unknown flag: code 11.
        {"24 40 09 00 18 C3 01 48 6D", 11, false, false, 0, 0, "", 0},
        // A length that cannot hold a frame: code 0.
        {"24 40 03 00", 0, false, false, 0, 0, "", 0},
        // Bytes before the start byte are skipped.
        {"00 13 FE 24 40 09 00 21 C3 01 42 70", -1, true, true, 0x21, 0, "", 0},
    };
    for (const Case &c : cases) {
        // A fresh link for each case keeps leftover bytes and numbering of a failed frame out of
        // the next one.
        Link link;
        link.port->feed(hex(c.wire));
        Bytes payload;
        bool isAck = false;
        int frameId = 0;
        int channel = 0;
        try {
            EXPECT_EQ(link.recv(payload, isAck, frameId, channel), c.result) << c.wire;
            // Reached only when nothing was thrown, so a case that expects an error fails here.
            EXPECT_EQ(c.code, -1) << c.wire;
            EXPECT_EQ(isAck, c.ack) << c.wire;
            EXPECT_EQ(frameId, c.frameId) << c.wire;
            // An acknowledgement brings no payload and leaves the channel unset, so neither is
            // compared.
            if (!c.ack) {
                EXPECT_EQ(channel, c.channel) << c.wire;
                EXPECT_EQ(payload, hex(c.payload)) << c.wire;
            }
        } catch (const TransportException &e) {
            EXPECT_EQ(e.errorCode(), c.code) << c.wire;
            EXPECT_EQ(e.packetID(), c.frameId) << c.wire;
            EXPECT_EQ(e.expectedPacketID(), c.expectedId) << c.wire;
        }
    }
}

TEST(Orbek50Framing, ADeviceReportRestartsTheNumbering)
{
    Link link;
    // These two frames take 32 and 33. Without the report the next would be 34, so the 32 at the
    // end proves the restart.
    link.low.send(0xC3, {}, -1);
    link.low.send(0xC3, {}, -1);
    link.port->feed(hex("24 40 0D 00 21 C3 01 41 00 34 41 21 09"));
    Bytes payload;
    bool isAck;
    int frameId, channel;
    EXPECT_THROW(link.recv(payload, isAck, frameId, channel), TransportException);
    EXPECT_EQ(link.low.send(0xC3, {}, -1), 32);
}

TEST(Orbek50Framing, AfterAnArmedResetTheFirstNumberingReportIsCode10)
{
    Link link;
    link.low.resetID(true);
    // The same report is fed twice. The first uses up the armed state and comes out as 10, the
    // second has its ordinary code 8.
    for (int expected : {10, 8}) {
        link.port->feed(hex("24 40 0D 00 22 C3 01 41 00 38 41 25 12"));
        Bytes payload;
        bool isAck;
        int frameId, channel;
        try {
            link.recv(payload, isAck, frameId, channel);
            FAIL();
        } catch (const TransportException &e) {
            EXPECT_EQ(e.errorCode(), expected);
        }
    }
}

TEST(Orbek50Framing, FramesOfOtherChannelsGoToTheirCallbacks)
{
    Link link;
    Collector log;
    link.low.setSystemCallback(0xF5, &log);
    link.port->feed(hex("24 40 0B 00 19 F5 01 40 41 42 1D"));
    link.port->feed(hex("24 40 0A 00 1A D7 01 40 01 7D"));
    Bytes payload;
    bool isAck;
    int frameId, channel;
    // The frame is taken from the port and handed to its callback, but the query has no answer of
    // its own yet, hence false.
    EXPECT_FALSE(link.recv(payload, isAck, frameId, channel));
    ASSERT_EQ(log.count(), 1u);
    EXPECT_EQ(log.received[0], hex("41 42"));
    EXPECT_FALSE(link.recv(payload, isAck, frameId, channel)) << "a channel without callback is dropped";
    EXPECT_EQ(log.count(), 1u);

    // Nothing happens at once: the notice is kept until the next data frame arrives during a
    // query.
    link.low.needReinit();
    link.port->feed(hex("24 40 0B 00 19 F5 01 40 41 42 1D"));
    link.recv(payload, isAck, frameId, channel);
    EXPECT_EQ(log.reinits, 1) << "the next data frame of a query tells the callbacks first";
    // The collector is declared after the link and destroyed before it, so the link must let go of
    // the pointer first.
    link.low.setSystemCallback(0xF5, nullptr);
}

TEST(Orbek50Framing, ThePollThreadDeliversUnsolicitedFramesOnlyWhileNoExchangeRuns)
{
    Link link(true, true);
    Collector log;
    link.low.setSystemCallback(0xF5, &log);
    // Holds the lock as a running exchange would, and does so before the frame is fed, so the poll
    // thread has no moment to take it.
    link.low.lock();
    link.port->feed(hex("24 40 0B 00 19 F5 01 40 41 42 1D"));
    // The poll thread takes its turns while the frame waits, and leaves it there.
    const std::uint64_t turns = link.low.pollTurns();
    for (int i = 0; i < 3000 && link.low.pollTurns() < turns + 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Stops the test if the thread did not run, as the two checks below would then hold without
    // proving anything.
    ASSERT_GE(link.low.pollTurns(), turns + 3);
    EXPECT_EQ(link.port->pending(), 11u) << "the exchange lock keeps the poll thread away from the port";
    EXPECT_EQ(log.count(), 0u);
    link.low.unlock();
    for (int i = 0; i < 500 && log.count() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(log.count(), 1u);
    link.port->breakLink();
    for (int i = 0; i < 500 && !link.low.isDisconnected(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(link.low.isDisconnected()) << "a broken link stops the poll thread";
    link.low.setSystemCallback(0xF5, nullptr);
}

TEST(Orbek50Framing, DataOfChannelUsersIsSentOnlyWhileActive)
{
    Link link;
    // The link starts deactivated, so this data is dropped without an error and nothing reaches
    // the port.
    link.low.onTransportDataReady(0xC4, {0x01});
    EXPECT_TRUE(link.port->frames().empty());
    link.low.activate();
    link.low.onTransportDataReady(0xC4, {0x01});
    ASSERT_EQ(link.port->frames().size(), 1u);
    // In a host frame the channel is the seventh byte, after the start byte, the version byte, the
    // length, the id and 01h.
    EXPECT_EQ(link.port->frames()[0][6], 0xC4);
    link.port->breakLink();
    // While active, a failed write is reported to the channel user instead of being dropped.
    EXPECT_THROW(link.low.onTransportDataReady(0xC4, {0x01}), Rvk10::Utils::Exception);
}
