// The transport-application, boot and raw channels on an in-memory port whose "register"
// answers each frame as a case asks: packets on the wire, result codes, device reports and
// a broken link.
#include <functional>
#include <gtest/gtest.h>

#include "fiscal_printer/settings.h"
#include "fiscal_printer/transport_exceptions.h"
#include "scripted_port.h"
#include "transports/orbek50_boot_transport.h"
#include "transports/orbek50_low_transport.h"
#include "transports/orbek50_simple_transport.h"
#include "transports/orbek50_tr_app_transport.h"
#include "transports/transport_exception.h"

using Rvk10::FiscalPrinter::ConnectionLostException;
using Rvk10::FiscalPrinter::InvalidReceiverException;
using Rvk10::FiscalPrinter::NoAnswerException;
using Rvk10::FiscalPrinter::PacketOverflowException;
using Rvk10::FiscalPrinter::ProtocolException;
using Rvk10::FiscalPrinter::Settings;
using namespace Rvk10::FiscalPrinter::Orbek;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A host frame as it was written: id, channel and payload (escapes removed).
struct HostFrame {
    int id = 0;
    int channel = 0;
    Bytes payload;
};

// Expects one whole frame as pack builds it. With the start byte and the escapes gone, the id is
// at index 3, the channel at 5 and the payload between index 7 and the checksum at the end.
HostFrame parse(const Bytes &wire)
{
    Bytes raw;
    for (std::size_t i = 1; i < wire.size(); ++i) {
        if (wire[i] == 0x26 && i + 1 < wire.size())
            ++i;
        raw.push_back(wire[i]);
    }
    HostFrame frame;
    frame.id = raw[3];
    frame.channel = raw[5];
    frame.payload.assign(raw.begin() + 7, raw.end() - 1);
    return frame;
}

// A frame as the register sends it: the channel in byte 5, 01h in byte 6.
Bytes deviceFrame(int id, int channel, std::uint8_t flags, const Bytes &payload)
{
    // Packing gives the host's order of bytes, so the frame is unescaped, its channel and 01h are
    // put in the device's places, and the checksum is worked out again.
    Bytes frame = Orbek50LowTransport::pack(id, 0x01, flags, payload);
    Bytes raw;
    for (std::size_t i = 1; i < frame.size(); ++i) {
        if (frame[i] == 0x26)
            ++i;
        raw.push_back(frame[i]);
    }
    raw[4] = static_cast<std::uint8_t>(channel);
    raw[5] = 0x01;
    raw.back() = Orbek50LowTransport::crc(raw.data(), static_cast<int>(raw.size()) - 1);
    Bytes wire{0x24};
    for (std::uint8_t byte : raw) {
        // Escaping comes last because the new channel or checksum may itself be 24h or 26h.
        if (byte == 0x24 || byte == 0x26)
            wire.push_back(0x26);
        wire.push_back(byte);
    }
    return wire;
}

// Builds a device report with flag 41h: a zero byte, the code with its low byte first, then the
// expected id. Code 0x4134 goes out as 34 41. It is sent on channel C2h whichever channel the
// command used.
Bytes report(int id, int code, int expected = 0)
{
    return deviceFrame(id, 0xC2, 0x41,
                                     {0x00, static_cast<std::uint8_t>(code & 0xFF), static_cast<std::uint8_t>(code >> 8),
                                      static_cast<std::uint8_t>(expected)});
}

// A framing layer on a scripted port whose register answers with `answer(frame, count)`.
struct ServiceLink {
    using Answer = std::function<Bytes(const HostFrame &, int)>;
    // The pauses are cut to 1 ms so that tests with several resends stay quick. The poll thread is
    // stopped so that it cannot take the replies meant for a query.
    explicit ServiceLink(Answer answer)
    {
        Orbek50Timings timings;
        timings.serviceResendPauseMs = 1;
        timings.rawReconnectPauseMs = 1;
        low = std::make_unique<Orbek50LowTransport>(nullptr, timings);
        port = new ScriptedPort(true);
        low->setPort(port);
        low->open();
        low->deactivate(false);
        // Installed after the link is open, so the count starts with the first frame a test sends.
        // It is 1 for that frame, and an empty reply means that the register stays silent.
        port->setResponder([this, answer](const Bytes &wire) {
            const Bytes reply = answer(parse(wire), ++count);
            if (!reply.empty())
                port->feed(reply);
        });
    }
    ~ServiceLink() { low->close(); }
    std::unique_ptr<Orbek50LowTransport> low;
    ScriptedPort *port;
    int count = 0;
};

Bytes answerOn(int channel, const Bytes &payload)
{
    return deviceFrame(0x18, channel, 0x40, payload);
}

}

TEST(Orbek50ServiceChannels, ThreadStatusRequestAndResultCodes)
{
    ServiceLink link([](const HostFrame &frame, int) {
        // The command starts at index 2 of the payload, behind the query id and 40h, so its first
        // byte picks the result code: 01h gives 0x4331, 02h gives 0x3231 and anything else 0.
        const int code = frame.payload.size() > 2 && frame.payload[2] == 0x01 ? 0x4331
                         : frame.payload.size() > 2 && frame.payload[2] == 0x02 ? 0x3231
                                                                                : 0x0000;
        // The query id is sent back as the first byte so that the answer can be matched to its
        // request; the result code follows, low byte first.
        return answerOn(0xC2, {frame.payload[0], static_cast<std::uint8_t>(code & 0xFF), static_cast<std::uint8_t>(code >> 8),
                               '2', ';'});
    });
    Orbek50TrAppTransport trApp(link.low.get());
    const int answerId = trApp.sendThreadStatusRequest(201);
    const HostFrame sent = parse(link.port->frames().back());
    EXPECT_EQ(sent.channel, 0xC2);
    // The thread number travels as decimal digits, 201 as the characters 2, 0 and 1.
    EXPECT_EQ(sent.payload, (Bytes{static_cast<std::uint8_t>(answerId), 0x40, 0xA9, 0xAB, '2', '0', '1'}));
    // The register has already answered the request above and nobody read it, so the port is
    // emptied before the queries start.
    link.port->purge(true);

    EXPECT_EQ(trApp.query({0xA9, 0xAB}, 500, 0), (Bytes{'2', ';'})) << "result code 0000h is a success";
    EXPECT_THROW(trApp.query({0x01}, 500, 0), InvalidReceiverException);
    // A nonzero code other than 0x4331 ends in the general protocol error. With
    // QUERY_ACCEPT_ANY_RESULT the same answer is returned instead, and its code can be read from
    // lastError.
    EXPECT_THROW(trApp.query({0x02}, 500, 0), ProtocolException);
    EXPECT_EQ(trApp.query({0x02}, 500, Orbek50AppTransport::QUERY_ACCEPT_ANY_RESULT), (Bytes{'2', ';'}));
    EXPECT_EQ(trApp.lastError(), 0x3231);
}

TEST(Orbek50ServiceChannels, BootAnswersAreTakenWhateverTheirFirstByte)
{
    // The answer begins with 77h although the request began with 20h, and it is still accepted.
    // The first three bytes are cut off and the rest is the result.
    ServiceLink link([](const HostFrame &frame, int) { return answerOn(0xE0, {0x77, 0x30, 0x30, 'o', 'k'}); });
    Orbek50BootTransport boot(link.low.get());
    EXPECT_EQ(boot.query({0x10}, 500, 0), (Bytes{'o', 'k'}));
    EXPECT_EQ(parse(link.port->frames().back()).payload[0], 0x20);
}

// A checksum report from the register does not raise an error in these three transports: the query
// returns no data, and the raw channel keeps 0 as its last error.
TEST(Orbek50ServiceChannels, ACrcReportGivesAnEmptyAnswerOnEveryServiceChannel)
{
    ServiceLink link([](const HostFrame &frame, int) { return report(frame.id, 0x4134); });
    Orbek50TrAppTransport trApp(link.low.get());
    Orbek50BootTransport boot(link.low.get());
    Orbek50SimpleTransport raw(link.low.get(), 0xD0, Settings());
    EXPECT_TRUE(trApp.query({0x01}, 500, 0).empty());
    EXPECT_TRUE(boot.query({0x01}, 500, 0).empty());
    EXPECT_TRUE(raw.query({0x01}, 500, 0).empty());
    EXPECT_EQ(raw.lastError(), 0);
}

TEST(Orbek50ServiceChannels, TheRawChannelGivesUpAfterFiveOverflowResends)
{
    ServiceLink link([](const HostFrame &frame, int) { return report(frame.id, 0x4136); });
    Orbek50SimpleTransport raw(link.low.get(), 0xD0, Settings());
    try {
        raw.query({0x01, 0x02, 0x03}, 500, 0);
        FAIL();
    } catch (const PacketOverflowException &e) {
        // The number in the text is the length of the command, three bytes, not the size of the
        // frame around it.
        EXPECT_STREQ(e.what(), "Размер пакета превышен (3)");
    }
    EXPECT_EQ(link.count, 6) << "the command and five resends";

    // The first three frames are answered as busy and the fourth with data, which stays below the
    // limit of five resends.
    ServiceLink busy([](const HostFrame &frame, int count) {
        return count < 4 ? report(frame.id, 0x4137) : answerOn(0xD0, {0x05});
    });
    Orbek50SimpleTransport patient(busy.low.get(), 0xD0, Settings());
    EXPECT_EQ(patient.query({0x01}, 500, 0), Bytes{0x05}) << "a busy receiver gets the command again";
}

TEST(Orbek50ServiceChannels, ABrokenLinkWithoutReconnectionClosesTheLink)
{
    // The responder needs the port before the link that owns the responder exists, so it captures
    // this variable by reference. The variable is filled in below, before the first command is
    // sent.
    ScriptedPort *port = nullptr;
    ServiceLink link([&port](const HostFrame &, int) {
        port->breakLink();  // the command went out, then the link broke
        return Bytes();
    });
    port = link.port;
    Settings settings;
    // With reconnection on, the transport could try to restore the link; switched off, the loss
    // has to reach the caller.
    settings.AutoReconnect = false;
    Orbek50SimpleTransport raw(link.low.get(), 0xD0, settings);
    EXPECT_THROW(raw.query({0x01}, 500, 0), ConnectionLostException);
    // The failed query closed the shared framing layer as well, so the next transport on it starts
    // with a closed link.
    EXPECT_FALSE(link.low->isOpened());
    Orbek50TrAppTransport trApp(link.low.get());
    EXPECT_THROW(trApp.query({0x01}, 500, 0), NoAnswerException) << "the transport application gives up at once";
}
