// The remote driver server framing: packets byte for byte, the id ranges, and received
// packets that are short, oversized or not BSON.
#include <bson/bson.h>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "decimal_comma_locale.h"
#include "fiscal_printer/transport_exceptions.h"
#include "librvk10_constants.h"
#include "nested_bson.h"
#include "scripted_port.h"
#include "services/rpc_proto.h"
#include "utils/bson_utils.h"
#include "utils/exception.h"
#include "utils/os_utils.h"
#include "utils/secret_settings.h"

using namespace Rvk10::FiscalPrinter::Remote;
using Rvk10::FiscalPrinter::NoAnswerException;
using Rvk10::Utils::CmdBuf;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Builds the expected 31-byte header by hand, independently of the code under test: 4 fixed marker
// bytes, the 20-byte device id, a 2-byte id, the type and a 4-byte length. The device id is
// inserted at whatever size it has, so a caller must pass exactly 20 bytes.
Bytes header(std::uint16_t id, std::uint8_t type, std::uint32_t len, const Bytes &deviceId = Bytes(20, 0))
{
    Bytes bytes{0x62, 0x9C, 0x5D, 0xB6};
    bytes.insert(bytes.end(), deviceId.begin(), deviceId.end());
    // Multi-byte fields go low byte first: id 300 is 0x012C and becomes 2C 01.
    bytes.push_back(id & 0xFF);
    bytes.push_back(id >> 8);
    bytes.push_back(type);
    for (int i = 0; i < 4; ++i)
        bytes.push_back((len >> (8 * i)) & 0xFF);
    return bytes;
}

// The first argument is taken by value and extended, so the caller's header or shared payload
// constant is left unchanged.
Bytes concat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// {"k": "x"}: 13 bytes.
const Bytes MappingKey{0x0E, 0, 0, 0, 0x02, 'k', 0, 0x02, 0, 0, 0, 'x', 0, 0};

// Distinct, rising bytes make a shifted, cut or reordered field visible in a comparison;
// sequence(0xA0, 5) gives A0 A1 A2 A3 A4.
Bytes sequence(std::uint8_t first, int count)
{
    Bytes bytes;
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<std::uint8_t>(first + i));
    return bytes;
}

// A protocol object joined to a scripted port that is already open. The tests keep using the raw
// pointer to feed input and inspect written frames after the port has been handed to proto. The
// zero reconnect pause keeps tests from waiting.
struct Framer {
    Framer()
    {
        port = new ScriptedPort();
        port->open();
        port->setTimeout(50);
        proto.setPort(port);
        proto.setReconnectPause(0);
    }
    RPCProto proto;
    ScriptedPort *port;
};

// An id of -1 asks send to choose one, any other value here is used as given; usedId is what send
// must return, and wire is the complete expected packet.
struct SendCase {
    const char *name;
    CmdBuf deviceId;
    // Wider than the single byte on the wire, so that a case can pass a type such as 0x105.
    int type;
    Bytes payload;
    int id;
    std::uint16_t usedId;
    Bytes wire;
};

}

TEST(RpcProto, SendsPacketsByteForByte)
{
    const Bytes id25 = sequence(1, 25);
    const Bytes id20(id25.begin(), id25.begin() + 20);
    Bytes id5 = sequence(0xA0, 5);
    Bytes id5padded = id5;
    id5padded.resize(20, 0);
    // With id -1 a new protocol object gives its first ping id 1 and its first packet of another
    // type id 256. Type 0x105 goes out as 5, and its explicit id 7 is kept although it lies in the
    // ping range.
    const SendCase cases[] = {
        {"first server info, no device id", {}, PT_GET_SERVER_INFO, {}, -1, 256, header(256, 6, 0)},
        {"first ping", {}, PT_PING, {}, -1, 1, header(1, 1, 0)},
        {"explicit id kept", {}, PT_REQUEST, {}, 300, 300, header(300, 3, 0)},
        {"long device id cut to 20", CmdBuf(id25), PT_PING, {}, -1, 1, header(1, 1, 0, id20)},
        {"short device id padded", CmdBuf(id5), PT_GET_SERVER_INFO, {}, -1, 256, header(256, 6, 0, id5padded)},
        {"payload after the header", {}, PT_GET_MAPPING, MappingKey, -1, 256,
         concat(header(256, 5, static_cast<std::uint32_t>(MappingKey.size())), MappingKey)},
        {"only the low byte of the type", {}, 0x105, {}, 7, 7, header(7, 5, 0)},
    };
    for (const SendCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new framer for each case restarts the id counters; sharing one would make the expected
        // ids depend on the order of the cases.
        Framer f;
        f.proto.setDeviceID(c.deviceId);
        PacketData packet;
        packet.type = c.type;
        packet.data = CmdBuf(c.payload);
        EXPECT_EQ(f.proto.send(packet, c.id), c.usedId);
        // This has to be an assertion that stops the test, since the next line reads the first
        // frame and must not do so on an empty list.
        ASSERT_EQ(f.port->frames().size(), 1u) << "one write per packet";
        EXPECT_EQ(f.port->frames()[0], c.wire);
    }
}

// Pings cycle through 1 to 255 and requests through 256 to 4095, each with its own counter, so the
// id ranges never overlap.
TEST(RpcProto, PingAndRequestIdsWrapInTheirOwnRanges)
{
    Framer f;
    PacketData ping;
    ping.type = PT_PING;
    PacketData request;
    request.type = PT_REQUEST;
    // 300 lies inside the request range, yet the first automatic request id below must still be
    // 256. Had it moved the counter, the loop of 3840 sends would not end on 4095.
    EXPECT_EQ(f.proto.send(request, 300), 300) << "an explicit id leaves both counters alone";
    std::uint16_t last = 0;
    for (int i = 1; i <= 255; ++i)
        last = f.proto.send(ping, -1);
    EXPECT_EQ(last, 255);
    // The wrap goes to 1, so an automatic ping id is never 0.
    EXPECT_EQ(f.proto.send(ping, -1), 1);
    for (int i = 256; i <= 4095; ++i)
        last = f.proto.send(request, -1);
    EXPECT_EQ(last, 4095);
    EXPECT_EQ(f.proto.send(request, -1), 256);
    // The ping counter continues from its own last value, 1, untouched by the thousands of
    // requests in between.
    EXPECT_EQ(f.proto.send(ping, -1), 2);
}

TEST(RpcProto, TypeAndDeviceIdTexts)
{
    // A value without a name is shown in decimal with its sign: 0x85 becomes UNKNOWN (133). 133
    // and 137 lie among the named reply types, which shows that gaps in the range are handled too.
    const std::pair<int, std::wstring> names[] = {
        {0, L"INVALID"},          {1, L"PING"},          {4, L"GET REQUEST RESULT"}, {6, L"GET SERVER INFO"},
        {0x81, L"PONG"},          {0x84, L"INVALID DEVICE"}, {0x8A, L"DEVICE BUSY"},  {142, L"SERVER INFO"},
        {133, L"UNKNOWN (133)"},  {137, L"UNKNOWN (137)"}, {-5, L"UNKNOWN (-5)"},
    };
    for (const auto &[type, name] : names)
        EXPECT_EQ(typeToString(type), name) << type;

    Packet packet;
    EXPECT_EQ(deviceIdToString(packet), L"");
    // Fills A0 to B3, so the text must have two upper-case hex digits per byte, in order and with
    // no separators.
    for (int i = 0; i < DeviceIdSize; ++i)
        packet.deviceID[i] = static_cast<unsigned char>(0xA0 + i);
    EXPECT_EQ(deviceIdToString(packet), L"A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3");
}

// Both packets are queued before the first recv, which must therefore take exactly the header plus
// its stated length. One byte more or less and the second packet would no longer start at its
// marker.
TEST(RpcProto, ReceivesHeaderAndPayload)
{
    Framer f;
    const Bytes deviceId = sequence(0x10, 20);
    // The two bytes of 0x0123 differ, so reading them in the wrong order would give 0x2301 and
    // fail.
    f.port->feed(concat(header(0x0123, PT_RESPONSE, static_cast<std::uint32_t>(MappingKey.size()), deviceId), MappingKey));
    f.port->feed(header(9, 0x85, 0));
    PacketData packet = f.proto.recv();
    EXPECT_EQ(packet.type, PT_RESPONSE);
    // Copies: the packed header's fields cannot be bound to references.
    const std::uint16_t id = packet.header.id;
    const std::uint32_t len = packet.header.len;
    EXPECT_EQ(id, 0x0123);
    EXPECT_EQ(len, MappingKey.size());
    EXPECT_EQ(deviceIdToString(packet.header), L"101112131415161718191A1B1C1D1E1F20212223");
    EXPECT_EQ(packet.data.buffer(), MappingKey);

    packet = f.proto.recv();
    EXPECT_EQ(packet.type, 0x85) << "an unnamed type is handed to the caller";
    EXPECT_TRUE(packet.data.empty());
    EXPECT_EQ(f.port->pending(), 0u);
}

namespace {

// NoAnswer means the bytes ran out before the packet was complete; IncorrectData means that what
// arrived contradicts the format.
enum class Outcome { NoAnswer, IncorrectData };

struct MalformedCase {
    const char *name;
    Bytes bytes;
    Outcome outcome;
    // Incomplete input leaves the port open, while malformed input closes it, because the start of
    // the next packet can no longer be found.
    bool portClosed;
};

}

TEST(RpcProto, MalformedPacketsAreErrors)
{
    Bytes notBson = MappingKey;
    notBson[0] = 0x40; // the document's own length disagrees with the packet
    Bytes badElement = MappingKey;
    // Index 4 is the first byte after the document's 4-byte length, which is where the type of its
    // first element stands.
    badElement[4] = 0x7F; // no such element type
    Bytes shortHeader = header(1, PT_PONG, 0);
    shortHeader.pop_back();
    // The two oversized lengths are sent with no payload behind them. Expecting IncorrectData and
    // not NoAnswer thus proves that the length is refused before any payload is waited for. The
    // 3-byte garbage is shorter than the smallest BSON document, which takes 5 bytes.
    const MalformedCase cases[] = {
        {"header of 30 bytes, then silence", shortHeader, Outcome::NoAnswer, false},
        {"nothing at all", {}, Outcome::NoAnswer, false},
        {"payload shorter than its length", concat(header(256, PT_RESPONSE, 14), Bytes(MappingKey.begin(), MappingKey.begin() + 9)),
         Outcome::NoAnswer, false},
        {"length of 4 GiB", header(256, PT_RESPONSE, 0xFFFFFFFFu), Outcome::IncorrectData, true},
        {"length just above the limit", header(256, PT_RESPONSE, RPCProto::MaxPayloadSize + 1), Outcome::IncorrectData, true},
        {"payload whose BSON length is wrong", concat(header(256, PT_RESPONSE, 14), notBson), Outcome::IncorrectData, true},
        {"payload with a bad element", concat(header(256, PT_RESPONSE, 14), badElement), Outcome::IncorrectData, true},
        {"payload of garbage", concat(header(256, PT_RESPONSE, 3), Bytes{1, 2, 3}), Outcome::IncorrectData, true},
    };
    for (const MalformedCase &c : cases) {
        SCOPED_TRACE(c.name);
        Framer f;
        f.port->feed(c.bytes);
        if (c.outcome == Outcome::NoAnswer) {
            EXPECT_THROW(f.proto.recv(), NoAnswerException);
        } else {
            // A plain throw check could not look at the error code, so the exception is caught
            // here. If nothing is thrown, the failure is recorded and the port check below still
            // runs.
            try {
                f.proto.recv();
                ADD_FAILURE() << "accepted";
            } catch (const Rvk10::Utils::Exception &e) {
                EXPECT_EQ(e.code(), LIBRVK_ERROR_INCORRECT_DATA);
                EXPECT_FALSE(e.description().empty());
            }
        }
        EXPECT_EQ(f.port->isOpened(), !c.portClosed);
    }
}

// libbson checks a document by recursing into every level: a peer's document nested millions
// deep would overflow the stack. Nesting is refused past a depth no payload needs.
TEST(RpcProto, DeeplyNestedPayloadsAreRefused)
{
    // The first two cases pin the boundary: MaxNesting levels pass and one more is refused. Arrays
    // and code scopes are tried as well because they also contain documents, so a check that
    // follows only plain subdocuments would miss them.
    const struct {
        const char *name;
        Bytes payload;
        bool received;
    } cases[] = {
        {"documents at the limit", nestedBson(static_cast<int>(Rvk10::Utils::BsonUtils::MaxNesting), BSON_TYPE_DOCUMENT), true},
        {"documents past the limit", nestedBson(static_cast<int>(Rvk10::Utils::BsonUtils::MaxNesting) + 1, BSON_TYPE_DOCUMENT), false},
        {"documents 200000 deep", nestedBson(200000, BSON_TYPE_DOCUMENT), false},
        {"arrays 200000 deep", nestedBson(200000, BSON_TYPE_ARRAY), false},
        {"code scopes 100000 deep", nestedBson(100000, BSON_TYPE_CODEWSCOPE), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Framer f;
        f.port->feed(concat(header(256, PT_RESPONSE, static_cast<std::uint32_t>(c.payload.size())), c.payload));
        if (c.received) {
            // An accepted payload must come back byte for byte; the checks after this are for
            // refused ones only.
            EXPECT_EQ(f.proto.recv().data.buffer(), c.payload);
            continue;
        }
        try {
            f.proto.recv();
            ADD_FAILURE() << "accepted";
        } catch (const Rvk10::Utils::Exception &e) {
            EXPECT_EQ(e.code(), LIBRVK_ERROR_INCORRECT_DATA);
        }
        EXPECT_FALSE(f.port->isOpened()) << "the stream is out of step";
        // The conversion to text meets the same payload but must return a placeholder and not
        // throw.
        EXPECT_EQ(Rvk10::Utils::BsonUtils::bsonToCString(CmdBuf(c.payload)), "<invalid bson>");
    }
}

namespace {

// Fails the first `failures` writes.
class FlakyPort : public ScriptedPort {
public:
    explicit FlakyPort(int failures) : m_failures(failures) {}
    // A failed attempt returns -1 without reaching the base class, so it leaves no entry in
    // frames().
    int write(const unsigned char *data, std::size_t size) override
    {
        if (m_failures > 0) {
            --m_failures;
            return -1;
        }
        return ScriptedPort::write(data, size);
    }
    void open() override
    {
        ++opens;
        ScriptedPort::open();
    }
    // Counts every open; the test never opens the port itself, so the count shows what send did to
    // recover.
    int opens = 0;

private:
    int m_failures;
};

}

TEST(RpcProto, FailedWriteReopensOnceThenReportsNoConnection)
{
    // With one failure, the first write fails, the port is reopened and the second write succeeds.
    // With two, the retry fails as well and send gives up without a second reopen.
    const struct {
        int failures;
        bool delivered;
    } cases[] = {{1, true}, {2, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failures);
        RPCProto proto;
        // Framer is not used here because it opens its port itself, which would add to the count.
        auto *port = new FlakyPort(c.failures);
        proto.setPort(port);
        proto.setReconnectPause(0);
        PacketData ping;
        ping.type = PT_PING;
        if (c.delivered) {
            EXPECT_EQ(proto.send(ping, -1), 1);
            // The retry carries the same id 1, and only the successful write is recorded.
            EXPECT_EQ(port->frames(), std::vector<Bytes>{header(1, 1, 0)});
        } else {
            try {
                proto.send(ping, -1);
                ADD_FAILURE() << "sent";
            } catch (const Rvk10::Utils::Exception &e) {
                EXPECT_EQ(e.code(), LIBRVK_ERROR_NO_CONNECTION);
            }
        }
        EXPECT_EQ(port->opens, 1);
    }
}

TEST(RpcProto, SetPortKeepsTheSamePortAndDropsAnother)
{
    RPCProto proto;
    EXPECT_FALSE(proto.isOpened());
    proto.open(); // nothing to open
    auto *port = new ScriptedPort();
    proto.setPort(port);
    // Setting the port already held must leave it usable, as the open that follows goes through
    // it.
    proto.setPort(port);
    proto.open();
    EXPECT_TRUE(proto.isOpened());
    proto.close();
    EXPECT_FALSE(proto.isOpened());
    // Closing ends the connection but keeps the port attached; only setting another one, here
    // null, detaches it.
    EXPECT_EQ(proto.port(), port);
    proto.setPort(nullptr);
    EXPECT_EQ(proto.port(), nullptr);
}

TEST(RpcProto, ConnectPasswordsStayOutOfTheLog)
{
    bson_t *document = bson_new();
    BSON_APPEND_UTF8(document, F_VERSION, ProtoVersion);
    bson_t settings;
    BSON_APPEND_DOCUMENT_BEGIN(document, F_SETTINGS, &settings);
    BSON_APPEND_UTF8(&settings, "AccessPassword", "Rpc-Access-9137");
    BSON_APPEND_UTF8(&settings, "UserPassword", "Rpc-User-5521");
    // The control value: it is not secret, so finding it in the log proves that the settings were
    // written there and that the missing passwords were really masked.
    BSON_APPEND_UTF8(&settings, "Model", "rpc-log-model-77");
    bson_append_document_end(document, &settings);
    PacketData connect;
    connect.type = PT_CONNECT;
    connect.data = CmdBuf(bson_get_data(document), document->len);
    // The bytes must be taken before this call, since bson_get_data points into the document's own
    // memory.
    bson_destroy(document);

    Framer f;
    f.proto.send(connect, -1);
    // Feeding the sent frame back makes the receiving side handle the same passwords, so the log
    // check covers both directions.
    f.port->feed(f.port->frames()[0]); // the same packet read back
    // Masking applies to the log text only; the packet itself must keep the real passwords.
    EXPECT_EQ(f.proto.recv().data, connect.data);

    std::ifstream in(Rvk10::Utils::OSUtils::documentsFilePath("suite10/logs/rvk10.log"));
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("rpc-log-model-77"), std::string::npos) << "the settings are logged";
    EXPECT_NE(log.str().find("type=[CONNECT] len="), std::string::npos);
    for (const char *secret : {"Rpc-Access-9137", "Rpc-User-5521"})
        EXPECT_EQ(log.str().find(secret), std::string::npos) << secret;
}

// A payload with a double is JSON in the log under a decimal-comma locale too, so that a secret
// setting's value beside it is masked: a log text that is no JSON is shown as it stands.
TEST(RpcProto, ASecretSettingBesideADoubleIsMaskedInTheLogUnderADecimalCommaLocale)
{
    // Searches for the first id that counts as secret, so the test does not depend on a particular
    // number. The bound ends the search, and the assertion then fails if none was found.
    long long secret = 0;
    while (secret < 100000 && !Rvk10::Utils::SecretSettings::isSecret(secret))
        ++secret;
    ASSERT_TRUE(Rvk10::Utils::SecretSettings::isSecret(secret));
    bson_t *document = bson_new();
    BSON_APPEND_UTF8(document, "m", "librvk_write_setting");
    bson_t parameters;
    BSON_APPEND_ARRAY_BEGIN(document, "p", &parameters);
    bson_t entry;
    // BSON arrays are documents keyed "0", "1", "2". The same entry variable can be reused because
    // each subdocument is ended before the next begins.
    BSON_APPEND_DOCUMENT_BEGIN(&parameters, "0", &entry);
    BSON_APPEND_INT32(&entry, "n", LIBRVK_PARAM_SETTING_ID);
    BSON_APPEND_INT32(&entry, "v", static_cast<std::int32_t>(secret));
    bson_append_document_end(&parameters, &entry);
    BSON_APPEND_DOCUMENT_BEGIN(&parameters, "1", &entry);
    // The setting's id and its value are in separate array entries, so masking this string
    // requires relating it to the entry before it.
    BSON_APPEND_INT32(&entry, "n", LIBRVK_PARAM_SETTING_VALUE);
    BSON_APPEND_UTF8(&entry, "v", "Rpc-Key-6062");
    bson_append_document_end(&parameters, &entry);
    BSON_APPEND_DOCUMENT_BEGIN(&parameters, "2", &entry);
    BSON_APPEND_INT32(&entry, "n", 1000);
    // 4417.25 is exact in binary, so its text has no rounding digits. With a decimal comma it
    // would read 4417,25, which is not a JSON number.
    BSON_APPEND_DOUBLE(&entry, "v", 4417.25);
    bson_append_document_end(&parameters, &entry);
    bson_append_array_end(document, &parameters);
    PacketData request;
    request.type = PT_REQUEST;
    request.data = CmdBuf(bson_get_data(document), document->len);
    bson_destroy(document);

    // Has to exist before send, so that the log text is produced under this locale; where it
    // cannot be set up the test is skipped.
    const DecimalCommaLocale locale;
    if (!locale.problem().empty())
        GTEST_SKIP() << locale.problem();
    Framer f;
    f.proto.send(request, -1);

    std::ifstream in(Rvk10::Utils::OSUtils::documentsFilePath("suite10/logs/rvk10.log"));
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("librvk_write_setting"), std::string::npos) << "the request is logged";
    // The decimal point shows that the number was written independently of the locale, which is
    // the condition for the masking checked next.
    EXPECT_NE(log.str().find("4417.25"), std::string::npos);
    EXPECT_EQ(log.str().find("Rpc-Key-6062"), std::string::npos);
}
