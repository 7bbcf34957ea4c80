// The protocol 2.x framing on an in-memory port, byte for byte: CRC, escapes, length bytes,
// the host packets, the access password, id numbering and the receiver's failures.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include <memory>

#include "fiscal_printer/settings.h"
#include "orbek25/orbek25_transport_30.h"
#include "p2x_register.h"
#include "transports/transport_exception.h"
#include "utils/encodings.h"
#include "utils/logger.h"
#include "utils/os_utils.h"

using Rvk10::FiscalPrinter::ConnectionLostException;
using Rvk10::FiscalPrinter::PacketOverflowException;
using Rvk10::FiscalPrinter::Settings;
using Rvk10::FiscalPrinter::TransportException;
using Rvk10::FiscalPrinter::Orbek::OrbekTransport30;
using P2x::Bytes;
using P2x::hex;

namespace {


using P2x::Link;

// 123456789 is the usual check text for CRC algorithms, and F7 is the published check value of
// CRC-8/NRSC-5. An empty input leaves the starting value FF unchanged.
TEST(Orbek25Framing, CrcIsCrc8Nrsc5)
{
    const std::string check = "123456789";
    EXPECT_EQ(0xF7, OrbekTransport30::crc(reinterpret_cast<const std::uint8_t *>(check.data()), check.size()));
    EXPECT_EQ(0xFF, OrbekTransport30::crc(nullptr, 0));
}

// One frame: the transport id and payload that go in and the bytes expected on the wire.
struct FrameCase {
    const char *name;
    int id;
    const char *payload;
    const char *frame;
};

// A frame is FE, two length bytes, the transport id, the payload and the CRC. The length counts
// payload bytes before escaping: 55 FD FE 01 has length 4 although six bytes travel, since FD
// becomes FD ED and FE becomes FD EE. The CRC byte is escaped by the same rule, which ids 160 and
// 190 are chosen to trigger.
TEST(Orbek25Framing, FramesByteForByte)
{
    const FrameCase cases[] = {
        {"add of 3Fh, task 7", 0, "C1 01 07 00 00 3F", "FE 06 00 00 C1 01 07 00 00 3F 07"},
        {"FDh and FEh escaped, CRC over the plain bytes", 0, "55 FD FE 01", "FE 04 00 00 55 FD ED FD EE 01 5D"},
        {"req", 3, "C3 07", "FE 02 00 03 C3 07 91"},
        {"abort", 1, "C4", "FE 01 00 01 C4 F6"},
        {"register's unsolicited result", 0xF0, "A6 00 55 00", "FE 04 00 F0 A6 00 55 00 7D"},
        {"a CRC of FDh is escaped", 160, "C4", "FE 01 00 A0 C4 FD ED"},
        {"a CRC of FEh is escaped", 190, "C4", "FE 01 00 BE C4 FD EE"},
    };
    for (const FrameCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hex(c.frame), OrbekTransport30::frame(c.id, hex(c.payload)));
        // The bench's own encoder has to give the same bytes, because later tests use it to build
        // their input.
        EXPECT_EQ(hex(c.frame), P2x::encode(c.id, hex(c.payload)));
    }
    // A payload of 200 bytes: the length travels as 48h 01h.
    const Bytes long200 = OrbekTransport30::frame(5, Bytes(200, 1));
    // Each length byte holds seven bits, low part first: 48h is 72, and 72 + 1 * 128 = 200.
    EXPECT_EQ(hex("FE 48 01 05"), Bytes(long200.begin(), long200.begin() + 4));
    EXPECT_EQ(0xFA, long200.back());
}

// An add packet is C1, flags, task id, two password bytes and the command. Req, ack and abort are
// C3, C2 and C4, the first two followed by the task id.
TEST(Orbek25Framing, HostPacketsAndAddFlags)
{
    Link link;
    link.transport->sendAdd(hex("3F"), 7, 0);
    // Without NoResult, bit 0 of the flags is set, as in the first packet (01). NoResult clears
    // it, so the flags byte here is 00.
    link.transport->sendAdd(hex("47 01"), 8, OrbekTransport30::NoResult);
    // An add without a command is allowed and ends after the password bytes.
    link.transport->sendAdd({}, 0xDE, OrbekTransport30::AddFlagBit2 | OrbekTransport30::AddFlagBits01);
    link.transport->sendReq(9);
    link.transport->sendAck(9);
    link.transport->sendAbort();
    EXPECT_EQ(hex("FE 06 00 00 C1 01 07 00 00 3F 07"), link.sent(0));
    const std::vector<Bytes> payloads = [&] {
        std::vector<Bytes> all;
        for (const Bytes &frame : link.port->frames())
            all.push_back(P2x::decode(frame).payload);
        return all;
    }();
    const std::vector<Bytes> wanted = {hex("C1 01 07 00 00 3F"), hex("C1 00 08 00 00 47 01"), hex("C1 07 DE 00 00"),
                                       hex("C3 09"), hex("C2 09"), hex("C4")};
    EXPECT_EQ(wanted, payloads);
    // The ids run on across add, req, ack and abort alike, so one counter serves every kind of
    // packet.
    for (std::size_t i = 0; i < link.port->frames().size(); ++i)
        EXPECT_EQ(static_cast<int>(i), P2x::decode(link.sent(i)).id) << "transport ids count from 0";
}

// The digits are packed two to a byte and filled with zeros on the left: "30" gives 00 30, and
// "12345678" keeps 56 78. A password with a letter in it counts as none and gives 00 00.
TEST(Orbek25Framing, AccessPasswordTravelsAsItsLastFourDigits)
{
    const struct {
        const char *password;
        const char *bytes;
    } cases[] = {
        {"", "00 00"}, {"0", "00 00"}, {"30", "00 30"}, {"1234", "12 34"}, {"12345678", "56 78"}, {"12ab", "00 00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.password);
        EXPECT_EQ(hex(c.bytes), OrbekTransport30::passwordBytes(c.password));
        Link link;
        link.transport->setAccessPassword(c.password);
        link.transport->sendAdd(hex("3F"), 1, 0);
        const Bytes payload = P2x::decode(link.sent(0)).payload;
        // Bytes 3 and 4 of an add payload, after C1, the flags and the task id.
        EXPECT_EQ(hex(c.bytes), Bytes(payload.begin() + 3, payload.begin() + 5));
    }
}

// Both counters have 221 values and wrap to 0 after 220, so DEh (222) and F0h can never be handed
// out to an ordinary packet. The transport ids still begin at 0 after 223 task ids were taken,
// which shows that the counters are separate.
TEST(Orbek25Framing, IdsRunFromZeroTo220)
{
    Link link;
    std::vector<int> tasks;
    for (int i = 0; i < 223; ++i)
        tasks.push_back(link.transport->nextTaskID());
    EXPECT_EQ(0, tasks[0]);
    EXPECT_EQ(220, tasks[220]);
    EXPECT_EQ(0, tasks[221]);
    EXPECT_EQ(1, tasks[222]);
    std::vector<int> transports;
    for (int i = 0; i < 222; ++i)
        transports.push_back(link.transport->write(hex("C4")));
    EXPECT_EQ(0, transports[0]);
    EXPECT_EQ(220, transports[220]);
    EXPECT_EQ(0, transports[221]);
}

// The reader thread's request for the tunnel's task marks its transport id as awaited: the
// counter steps over it until the answer came.
TEST(Orbek25Framing, AwaitedAsyncRequestIdIsSkipped)
{
    struct NullTunnel : Rvk10::FiscalPrinter::Orbek::ITransportDataCallback {
        void onDataReceived(const Bytes &) override {}
        void onTransportReinit() override {}
    } tunnel;
    // Declared after the tunnel and so destroyed before it: the transport has been given the
    // tunnel's address and must not outlive it.
    Link link;
    link.transport->setEthernetOverDriver(&tunnel);
    EXPECT_EQ(0, link.transport->reinitWaitAsync(false));  // the tunnel's task, armed as DEh
    EXPECT_EQ(1, link.transport->write(hex("C4")));
    EXPECT_EQ(2, link.transport->write(hex("C4")));
    link.transport->thread_routine();  // sends "req DEh" with transport id 3, then waits 5 ms
    EXPECT_EQ(hex("C3 DE"), P2x::decode(link.sent(3)).payload);
    // Uses up the rest of the range, so that the counter wraps and comes back to the awaited id.
    for (int id = 4; id <= 220; ++id)
        ASSERT_EQ(id, link.transport->write(hex("C4")));
    EXPECT_EQ(0, link.transport->write(hex("C4")));
    EXPECT_EQ(1, link.transport->write(hex("C4")));
    EXPECT_EQ(2, link.transport->write(hex("C4")));
    EXPECT_EQ(4, link.transport->write(hex("C4"))) << "3 is still awaited";
}

// Raw input for the receiver and the error code of the exception it must raise.
struct ReadCase {
    const char *name;
    Bytes input;
    int code;  // -1: read fine
};

// Code 0 means that the bytes ran out before a whole frame, 2 a wrong CRC, 3 a broken escape and 4
// an empty payload. FD must be followed by ED or EE, and a bare FE inside the body is refused in
// the same way. Anything before the start byte is skipped, even an FD ED pair.
TEST(Orbek25Framing, ReadsFramesAndRefusesBrokenOnes)
{
    const ReadCase cases[] = {
        {"noise before the start byte", [] { Bytes b = hex("00 13 FD ED"); Bytes f = P2x::encode(2, hex("A1")); b.insert(b.end(), f.begin(), f.end()); return b; }(), -1},
        {"escaped payload", P2x::encode(4, hex("55 00 FD FE")), -1},
        {"nothing at all", {}, 0},
        {"cut after the length", hex("FE 02"), 0},
        {"cut in the body", hex("FE 03 00 02 A1"), 0},
        {"wrong CRC", P2x::encode(2, hex("A3 55 00"), false), 2},
        {"bad escape", hex("FE 02 00 02 A3 FD 01 00"), 3},
        {"bare start byte in the body", hex("FE 02 00 02 A3 FE 00"), 3},
        {"empty payload", P2x::encode(2, {}), 4},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        Link link;
        link.port->feed(c.input);
        int id = -1;
        if (c.code < 0) {
            const Bytes payload = link.transport->read(500, id);
            // The helper decodes from a start byte, so the noise in front is cut off first.
            const P2x::Packet packet = P2x::decode(Bytes(std::find(c.input.begin(), c.input.end(), 0xFE), c.input.end()));
            EXPECT_EQ(packet.id, id);
            EXPECT_EQ(packet.payload, payload);
        } else {
            try {
                // A short timeout is enough, because the input is complete before the read begins;
                // the cut frames have to wait it out.
                link.transport->read(30, id);
                ADD_FAILURE() << "read a broken frame";
            } catch (const TransportException &e) {
                EXPECT_EQ(c.code, e.errorCode());
            }
        }
    }
}

// With automatic reconnecting off, a failed write must raise the exception, leave the port closed
// and not send the frame again.
TEST(Orbek25Framing, WriteFailureWithoutAutoReconnectClosesAndRaises)
{
    Link link(false);
    link.port->breakLink();
    EXPECT_THROW(link.transport->write(hex("C4")), ConnectionLostException);
    EXPECT_FALSE(link.port->isOpened());
    EXPECT_TRUE(link.port->frames().empty()) << "no second attempt";
}

// MAX_PAYLOAD itself is still accepted; one byte more is refused before anything reaches the port.
TEST(Orbek25Framing, OversizedPayloadIsRefusedBeforeSending)
{
    Link link;
    EXPECT_THROW(link.transport->write(Bytes(OrbekTransport30::MAX_PAYLOAD + 1, 0)), PacketOverflowException);
    EXPECT_TRUE(link.port->frames().empty());
    EXPECT_NO_THROW(link.transport->write(Bytes(OrbekTransport30::MAX_PAYLOAD, 0)));
}

// The frame dumps of the transport log (debug level) never show the access password.
TEST(Orbek25Framing, FrameDumpsMaskTheAccessPassword)
{
    using Rvk10::Logger;
    // The logger takes its levels from a file, so the test writes a changed copy of the default
    // configuration and has it read again.
    const std::string config = Rvk10::Utils::Encodings::to_char(Logger::instance()->configPath(), Rvk10::Utils::Encodings::UTF8);
    std::string text = Rvk10::defaultConfig();
    const std::string info = "log4cpp.category.Transport=INFO";
    // Guards the replace below, which would throw if the text had not been found.
    ASSERT_NE(std::string::npos, text.find(info));
    text.replace(text.find(info), info.size(), "log4cpp.category.Transport=DEBUG");
    // The unnamed stream is destroyed at the end of this statement, so the file is written and
    // closed before the logger reads it.
    std::ofstream(config, std::ios::trunc) << text;
    Logger::instance()->readConfig();
    Logger::instance()->reconfigure();
    // A destructor does the cleaning up, so that the changed configuration is removed even when an
    // ASSERT leaves the test early.
    struct Restore {
        std::string path;
        ~Restore()
        {
            std::remove(path.c_str());
            Logger::instance()->thread_routine();
        }
    } restore{config};
    ASSERT_TRUE(Logger::instance()->isEnabled(Logger::Debug, "Transport"));

    Link link;
    link.transport->setAccessPassword("4321");
    link.transport->sendAdd(hex("3F"), 7, 0);
    std::ifstream file(Rvk10::Utils::OSUtils::documentsFilePath("suite10/logs/rvk10.log"), std::ios::binary);
    std::ostringstream log;
    log << file.rdbuf();
    // This check has to find the dump before the next one means anything: an empty log would not
    // contain the password either.
    EXPECT_NE(std::string::npos, log.str().find("C1 01 07 ** ** 3F (6 bytes)"));
    EXPECT_EQ(std::string::npos, log.str().find("43 21"));
    const Bytes add = P2x::decode(link.sent(0)).payload;
    // The masking must touch the log text alone; bytes 3 and 4 of the packet still hold 43 21.
    EXPECT_EQ(hex("43 21"), Bytes(add.begin() + 3, add.begin() + 5)) << "the frame itself carries it";
}

}
