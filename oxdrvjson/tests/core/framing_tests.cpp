// Framings version 1 and 2 over a scripted link: the worked byte sequences of
// requests, answers, acknowledgements, stuffing and checksums, and what the
// framings do with malformed, split, late and missing answers.
#include "printerprotocol/FsCommands.h"
#include "printerprotocol/PrintTableCommands.h"
#include "printerprotocol/ProtocolV1.h"
#include "printerprotocol/ProtocolV2.h"
#include "printerprotocol/StatusCommands.h"
#include "support/LogCapture.h"
#include "support/ScriptedLink.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace oxdrv;
using oxtest::Bytes;
using oxtest::hex;
using oxtest::ScriptedLink;
using oxtest::scriptedDevice;

namespace {

template <class Protocol>
struct Fixture {
    explicit Fixture(std::int64_t timeoutMs = 300)
    {
        auto owned = std::make_unique<ScriptedLink>();
        link = owned.get();
        protocol = std::make_unique<Protocol>(std::move(owned));
        protocol->setTimeout(timeoutMs);
    }
    ScriptedLink* link;
    std::unique_ptr<Protocol> protocol;
};

Bytes tail(const Bytes& all, std::size_t from)
{
    return Bytes(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
}

} // namespace

// ---- framing version 1 ----

TEST(FramingV1, ConnectsOnNak)
{
    Fixture<ProtocolV1> f;
    f.link->responder = scriptedDevice({{hex("05"), hex("15")}});
    EXPECT_TRUE(f.protocol->connect());
    EXPECT_EQ(f.link->written, hex("05"));
}

TEST(FramingV1, TakesAPendingAnswerBeforeConnecting)
{
    Fixture<ProtocolV1> f;
    f.link->responder = scriptedDevice({{hex("05"), hex("06 02 02 FC 00 FE")}, {hex("06"), {}}, {hex("05"), hex("15")}});
    EXPECT_TRUE(f.protocol->connect());
    EXPECT_EQ(f.link->written, hex("05 06 05"));
}

TEST(FramingV1, SkipsFillerBeforeNak)
{
    Fixture<ProtocolV1> f;
    f.link->responder = scriptedDevice({{hex("05"), hex("FF 15")}});
    EXPECT_TRUE(f.protocol->connect());
}

TEST(FramingV1, FailsToConnectWithoutNak)
{
    Fixture<ProtocolV1> f(60);
    oxtest::LogCapture::clear();
    EXPECT_FALSE(f.protocol->connect());
    EXPECT_TRUE(oxtest::LogCapture::contains("can't get NAK in"));
}

struct V1Case {
    const char* name;
    Bytes answer;          // what the register sends after the request
    Bytes expectedRequest; // the request frame on the wire
    Bytes expectedAfter;   // what the host writes after the request
    int expectedResult;
};

class FramingV1Exchange : public ::testing::TestWithParam<V1Case> {};

TEST_P(FramingV1Exchange, WorkedSequences)
{
    const V1Case& c = GetParam();
    Fixture<ProtocolV1> f(150);
    f.link->responder = scriptedDevice({{hex("05"), hex("15")}, {c.expectedRequest, c.answer}});
    ASSERT_TRUE(f.protocol->connect());
    f.link->written.clear();
    const auto answer = f.protocol->execute(GetDeviceModelCommand());
    EXPECT_EQ(answer.resultCode, c.expectedResult) << c.name;
    ASSERT_GE(f.link->written.size(), c.expectedRequest.size());
    EXPECT_EQ(Bytes(f.link->written.begin(), f.link->written.begin() + static_cast<std::ptrdiff_t>(c.expectedRequest.size())),
              c.expectedRequest);
    EXPECT_EQ(tail(f.link->written, c.expectedRequest.size()), c.expectedAfter) << c.name;
}

// The device-model answer: code, error 0, six bytes, description "K".
INSTANTIATE_TEST_SUITE_P(
    Table, FramingV1Exchange,
    ::testing::Values(
        V1Case{"plain answer", hex("06 02 09 FC 00 01 02 03 04 05 06 4B B9"), hex("02 01 FC FD"), hex("06"), 0},
        V1Case{"filler before the ACK", hex("FF 06 02 09 FC 00 01 02 03 04 05 06 4B B9"), hex("02 01 FC FD"), hex("06"), 0},
        V1Case{"NAK instead of an answer", hex("15"), hex("02 01 FC FD"), hex(""), -1},
        V1Case{"error byte from the register", hex("06 02 02 FC 37 C9"), hex("02 01 FC FD"), hex("06"), 0x37},
        V1Case{"echo of another command", hex("06 02 02 10 00 12"), hex("02 01 FC FD"), hex("06"), -11}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(FramingV1, ParsesTheBodyOfAFilledAnswer)
{
    Fixture<ProtocolV1> f;
    f.link->responder = scriptedDevice({{hex("05"), hex("15")}, {hex("02 01 FC FD"), hex("FF 06 02 02 FC 00 FE")}});
    ASSERT_TRUE(f.protocol->connect());
    // The answer FC 00 is too short for the model's fields: the parse runs on the body.
    EXPECT_THROW(f.protocol->execute(GetDeviceModelCommand()), OutOfRangeException);
}

TEST(FramingV1, WaitsForTheRepeatedAnswerAfterABadChecksum)
{
    Fixture<ProtocolV1> f;
    const Bytes good = hex("06 02 09 FC 00 01 02 03 04 05 06 4B B9");
    Bytes bad = good;
    bad.back() ^= 0xFF;
    f.link->responder = scriptedDevice({{hex("05"), hex("15")}, {hex("02 01 FC FD"), bad}});
    ASSERT_TRUE(f.protocol->connect());
    f.link->feed(good);
    const auto answer = f.protocol->execute(GetDeviceModelCommand());
    EXPECT_EQ(answer.resultCode, 0);
    EXPECT_EQ(answer.model, 5);
    EXPECT_EQ(oxtools::as_bytes(answer.description), "K");
}

TEST(FramingV1, ReadsAnAnswerSplitIntoSingleBytes)
{
    Fixture<ProtocolV1> f;
    f.link->responder = scriptedDevice({{hex("05"), hex("15")}});
    ASSERT_TRUE(f.protocol->connect());
    for (std::uint8_t b : hex("06 02 09 FC 00 01 02 03 04 05 06 4B B9"))
        f.link->feed({b});
    EXPECT_EQ(f.protocol->execute(GetDeviceModelCommand()).resultCode, 0);
}

TEST(FramingV1, WrongFirstByteIsLoggedAndTheCommandEndsWithTheBudget)
{
    Fixture<ProtocolV1> f(80);
    f.link->responder = scriptedDevice({{hex("05"), hex("15")}, {hex("02 01 FC FD"), hex("15")}});
    ASSERT_TRUE(f.protocol->connect());
    oxtest::LogCapture::clear();
    EXPECT_EQ(f.protocol->execute(GetDeviceModelCommand()).resultCode, -1);
    EXPECT_TRUE(oxtest::LogCapture::contains("only 06 or FF expected here, got 15"));
    EXPECT_FALSE(f.protocol->ready());
}

TEST(FramingV1, AckTimeoutEndsTheCommandEarly)
{
    Fixture<ProtocolV1> f(2000);
    f.protocol->setAckTimeout(50);
    f.link->responder = scriptedDevice({{hex("05"), hex("15")}});
    ASSERT_TRUE(f.protocol->connect());
    oxtest::LogCapture::clear();
    EXPECT_EQ(f.protocol->execute(GetDeviceModelCommand()).resultCode, -1);
    EXPECT_TRUE(oxtest::LogCapture::contains("ack timeout...stopping"));
}

TEST(FramingV1, PlainTransferHasNoControlBytes)
{
    Fixture<ProtocolV1> f;
    f.protocol->setPlainTransferEnabled(true);
    f.link->responder = scriptedDevice({{hex("01 FC"), hex("09 FC 00 01 02 03 04 05 06 4B")}});
    ASSERT_TRUE(f.protocol->connect());
    EXPECT_EQ(f.protocol->execute(GetDeviceModelCommand()).resultCode, 0);
    EXPECT_EQ(f.link->written, hex("01 FC"));
}

TEST(FramingV1, SwitchesToPlainTransferAfterConnectOnReliableLinks)
{
    Fixture<ProtocolV1> f;
    f.link->reliable = true;
    f.protocol->setPlainTransferAutomatic(true);
    f.link->responder = scriptedDevice({{hex("05"), hex("15")}, {hex("02 06 FE 05 00 00 00 00 FD"), hex("06 02 02 FE 00 FC")}});
    ASSERT_TRUE(f.protocol->connect());
    EXPECT_TRUE(f.protocol->plainTransferEnabled());
    f.protocol->disconnect();
    EXPECT_FALSE(f.protocol->plainTransferEnabled());
}

TEST(FramingV1, RefusesBodiesLongerThan254Bytes)
{
    Fixture<ProtocolV1> f;
    f.link->responder = scriptedDevice({{hex("05"), hex("15")}});
    ASSERT_TRUE(f.protocol->connect());
    f.link->written.clear();
    oxtest::LogCapture::clear();
    const FsDocTLVWriteCommand big(1, Bytes(294, 0x11));
    EXPECT_EQ(f.protocol->execute(big).resultCode, -1);
    EXPECT_TRUE(oxtest::LogCapture::contains("too large data to transfer asked 300 while max 254"));
    EXPECT_TRUE(f.link->written.empty());
}

TEST(FramingV1, RefusedArgumentsSendNothing)
{
    Fixture<ProtocolV1> f;
    f.link->responder = scriptedDevice({{hex("05"), hex("15")}});
    ASSERT_TRUE(f.protocol->connect());
    f.link->written.clear();
    EXPECT_EQ(f.protocol->execute(UploadDataCommand(1, UploadDataType::Tlv, 0, Bytes(65))).resultCode, 51);
    EXPECT_TRUE(f.link->written.empty());
}

TEST(FramingV1, PasswordBytesAreMaskedInTheLogs)
{
    Fixture<ProtocolV1> f;
    f.link->responder = scriptedDevice({{hex("05"), hex("15")}});
    ASSERT_TRUE(f.protocol->connect());
    oxtest::LogCapture::clear();
    f.protocol->execute(ReadShortStatusCommand(0x1E));
    // The LRC is masked too: with the visible bytes it would give the password back.
    EXPECT_EQ(f.protocol->lastWrittenBytes(), "020510**********");
    EXPECT_TRUE(oxtest::LogCapture::contains("-> 02 05 10 ** ** ** ** **"));
    EXPECT_FALSE(oxtest::LogCapture::contains(" 0B"));
    EXPECT_FALSE(oxtest::LogCapture::contains("1E 00 00 00"));
}

TEST(ProtocolCore, NothingIsSentWhenNotConnected)
{
    Fixture<ProtocolV1> f;
    EXPECT_EQ(f.protocol->execute(GetDeviceModelCommand()).resultCode, -1);
    EXPECT_TRUE(f.link->written.empty());
}

TEST(ProtocolCore, CommandTimeoutsFromTheEnvironment)
{
    auto table = PrinterProtocol::commandTimeoutsFromText(" 0A:30000,0B:15000,FF45:333444 ");
    EXPECT_EQ(table.at(0x0A), 30000);
    EXPECT_EQ(table.at(0x0B), 15000);
    EXPECT_EQ(table.at(0xFF45), 333444);
    EXPECT_EQ(PrinterProtocol::commandTimeoutsFromText("0A:30000,0A:5000").at(0x0A), 5000);
    oxtest::LogCapture::clear();
    EXPECT_TRUE(PrinterProtocol::commandTimeoutsFromText("0A-30000").empty());
    EXPECT_TRUE(oxtest::LogCapture::contains("invalid OXDRV_CMD_TIMEOUTS format"));
    EXPECT_TRUE(PrinterProtocol::commandTimeoutsFromText("ZZ:1").empty());
}

// ---- framing version 2 ----

TEST(FramingV2, Crc16CcittFalse)
{
    const std::string text = "123456789";
    EXPECT_EQ(ProtocolV2::crc16(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 0x29B1);
    const Bytes zeros = hex("00 00");
    EXPECT_EQ(ProtocolV2::crc16(zeros.data(), zeros.size()), 0x1D0F);
}

TEST(FramingV2, Stuffing)
{
    Bytes out;
    for (std::uint8_t b : hex("8F 9F 10"))
        ProtocolV2::push_backStuffed(out, b);
    EXPECT_EQ(out, hex("9F 81 9F 83 10"));
}

namespace {

// An answer frame of framing version 2 for a body, stuffed.
Bytes v2Frame(std::uint16_t id, const Bytes& body)
{
    Bytes plain;
    const std::uint16_t len = static_cast<std::uint16_t>(body.size() + 2);
    plain.push_back(static_cast<std::uint8_t>(len & 0xFF));
    plain.push_back(static_cast<std::uint8_t>(len >> 8));
    plain.push_back(static_cast<std::uint8_t>(id & 0xFF));
    plain.push_back(static_cast<std::uint8_t>(id >> 8));
    plain.insert(plain.end(), body.begin(), body.end());
    const std::uint16_t crc = ProtocolV2::crc16(plain.data(), plain.size());
    plain.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    plain.push_back(static_cast<std::uint8_t>(crc >> 8));
    Bytes out{ProtocolV2::MARKER};
    for (std::uint8_t b : plain)
        ProtocolV2::push_backStuffed(out, b);
    return out;
}

const Bytes kModelBody = hex("FC 00 01 02 03 04 05 06 4B");

} // namespace

TEST(FramingV2, SynchronisesAndSendsTheWorkedRequest)
{
    Fixture<ProtocolV2> f;
    f.link->responder = scriptedDevice({{hex("8F 00 00 0F 1D"), v2Frame(0, {})}, {hex("8F 03 00 01 00 FC 7D E6"), v2Frame(1, kModelBody)}});
    ASSERT_TRUE(f.protocol->connect());
    EXPECT_EQ(f.protocol->nextPacketId(), 1);
    const auto answer = f.protocol->execute(GetDeviceModelCommand());
    EXPECT_EQ(answer.resultCode, 0);
    EXPECT_EQ(answer.model, 5);
    EXPECT_EQ(f.link->written, hex("8F 00 00 0F 1D 8F 03 00 01 00 FC 7D E6"));
    EXPECT_EQ(f.protocol->nextPacketId(), 2);
}

// Commands of different lengths one after another on one connection: each
// frame on the wire holds exactly its own command (nothing of a longer one
// before it), stuffed where its bytes or its check value need it.
TEST(FramingV2, EachFrameHoldsOnlyItsOwnCommand)
{
    struct Step {
        const char* name;
        std::function<int(ProtocolV2&)> run;
        Bytes body;
        Bytes answer;
    };
    Bytes longBody = hex("1E 1E 00 00 00 01 01 00 01");
    const std::string text = "Kitchen line of forty bytes at most";
    longBody.insert(longBody.end(), text.begin(), text.end());
    longBody.resize(longBody.size() + 40 - text.size(), 0);
    const std::vector<Step> steps = {
        {"a text cell of 40 bytes",
         [&](ProtocolV2& p) {
             return p.execute(WriteTableCommand(30, 1, 1, 1, oxtools::cp1251_string(text.c_str()), 40)).resultCode;
         },
         longBody, hex("1E 00")},
        {"a one-byte command after it", [](ProtocolV2& p) { return p.execute(GetDeviceModelCommand()).resultCode; },
         hex("FC"), kModelBody},
        {"a number cell whose bytes are stuffed",
         [](ProtocolV2& p) { return p.execute(WriteTableCommand(0x9F8F, 3, 0x8F, 2, 0x9F8Fu, 2u)).resultCode; },
         hex("1E 8F 9F 00 00 03 8F 00 02 8F 9F"), hex("1E 00")},
        {"the first again", [](ProtocolV2& p) { return p.execute(GetDeviceModelCommand()).resultCode; }, hex("FC"),
         kModelBody},
    };
    std::vector<oxtest::ScriptStep> script = {{hex("8F 00 00 0F 1D"), v2Frame(0, {})}};
    Bytes expected = hex("8F 00 00 0F 1D");
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto id = static_cast<std::uint16_t>(i + 1);
        script.push_back({v2Frame(id, steps[i].body), v2Frame(id, steps[i].answer)});
        const Bytes frame = v2Frame(id, steps[i].body);
        expected.insert(expected.end(), frame.begin(), frame.end());
    }
    Fixture<ProtocolV2> f;
    f.link->responder = scriptedDevice(script);
    ASSERT_TRUE(f.protocol->connect());
    for (const Step& step : steps)
        EXPECT_EQ(step.run(*f.protocol), 0) << step.name;
    EXPECT_EQ(f.link->written, expected);
}

TEST(FramingV2, ResendsWhenTheAnswerCarriesAnEarlierIdentifier)
{
    Fixture<ProtocolV2> f;
    f.link->responder = scriptedDevice({{hex("8F 00 00 0F 1D"), v2Frame(6, {})},
                                        {v2Frame(7, hex("FC")), v2Frame(3, kModelBody)},
                                        {v2Frame(7, hex("FC")), v2Frame(7, kModelBody)}});
    ASSERT_TRUE(f.protocol->connect());
    EXPECT_EQ(f.protocol->execute(GetDeviceModelCommand()).resultCode, 0);
    EXPECT_EQ(f.protocol->nextPacketId(), 8);
}

// A frame whose length leaves no room for an identifier, sent where the
// command's answer is due, with its check value making up the identifier the
// host waits for: it answers nothing, and the command fails instead of
// reading the previous answer's bytes (or past the buffer) as its own.
TEST(FramingV2, FrameTooShortForAnIdentifierAnswersNoCommand)
{
    struct Case {
        const char* name;
        std::uint16_t id; // of the short frame's check value
        Bytes frame;
    };
    const std::vector<Case> cases = {
        {"length 0", 0x1D0F, hex("8F 00 00 0F 1D")},
        {"length 1", 0x4941, hex("8F 01 00 41 49 A3")},
    };
    for (const Case& c : cases) {
        Fixture<ProtocolV2> f(100);
        const auto first = static_cast<std::uint16_t>(c.id - 1);
        f.link->responder = scriptedDevice({{hex("8F 00 00 0F 1D"), v2Frame(static_cast<std::uint16_t>(first - 1), {})},
                                            {v2Frame(first, hex("FC")), v2Frame(first, kModelBody)},
                                            {v2Frame(c.id, hex("FC")), c.frame}});
        ASSERT_TRUE(f.protocol->connect()) << c.name;
        ASSERT_EQ(f.protocol->execute(GetDeviceModelCommand()).resultCode, 0) << c.name;
        EXPECT_EQ(f.protocol->execute(GetDeviceModelCommand()).resultCode, -1) << c.name;
    }
}

// The frame's length field holds the identifier and the body in 16 bits: a
// longer command is refused before any byte of it goes out, instead of going
// out with its length cut (a TLV write of 65528 bytes declared 0 bytes).
TEST(FramingV2, RefusesBodiesLongerThanTheLengthFieldHolds)
{
    struct Case {
        std::size_t tlvSize;
        bool sent;
    };
    const Case cases[] = {{65527, true}, {65528, false}, {70000, false}};
    for (const Case& c : cases) {
        Fixture<ProtocolV2> f;
        Bytes body = hex("FF 0C 01 00 00 00");
        body.resize(6 + c.tlvSize, 0x11);
        f.link->responder = scriptedDevice({{hex("8F 00 00 0F 1D"), v2Frame(0, {})}, {v2Frame(1, body), v2Frame(1, hex("FF 0C 00"))}});
        ASSERT_TRUE(f.protocol->connect());
        f.link->written.clear();
        oxtest::LogCapture::clear();
        const auto answer = f.protocol->execute(FsDocTLVWriteCommand(1, Bytes(c.tlvSize, 0x11)));
        if (c.sent) {
            EXPECT_EQ(answer.resultCode, 0) << c.tlvSize;
            ASSERT_GE(f.link->written.size(), 3u) << c.tlvSize;
            EXPECT_EQ(Bytes(f.link->written.begin(), f.link->written.begin() + 3), hex("8F FF FF")) << c.tlvSize;
        } else {
            EXPECT_EQ(answer.resultCode, -1) << c.tlvSize;
            EXPECT_TRUE(f.link->written.empty()) << c.tlvSize;
            EXPECT_TRUE(oxtest::LogCapture::contains("too large data to transfer asked " + std::to_string(6 + c.tlvSize) +
                                                     " while max 65533")) << c.tlvSize;
        }
    }
}

TEST(FramingV2, IdentifierWrapsAfterFFFF)
{
    Fixture<ProtocolV2> f;
    f.link->responder = scriptedDevice({{hex("8F 00 00 0F 1D"), v2Frame(0xFFFF, {})}});
    ASSERT_TRUE(f.protocol->connect());
    EXPECT_EQ(f.protocol->nextPacketId(), 0);
}

TEST(FramingV2, UnstuffsAnswersAndSkipsNoise)
{
    Fixture<ProtocolV2> f;
    const Bytes body = hex("FC 00 01 02 03 04 05 06 8F 9F");
    Bytes noisy = hex("00 11 22");
    const Bytes frame = v2Frame(1, body);
    noisy.insert(noisy.end(), frame.begin(), frame.end());
    f.link->responder = scriptedDevice({{hex("8F 00 00 0F 1D"), v2Frame(0, {})}, {v2Frame(1, hex("FC")), noisy}});
    ASSERT_TRUE(f.protocol->connect());
    const auto answer = f.protocol->execute(GetDeviceModelCommand());
    EXPECT_EQ(answer.resultCode, 0);
    EXPECT_EQ(oxtools::as_bytes(answer.description), "\x8F\x9F");
}

TEST(FramingV2, ReadsAnAnswerSplitIntoSingleBytes)
{
    Fixture<ProtocolV2> f;
    f.link->responder = scriptedDevice({{hex("8F 00 00 0F 1D"), v2Frame(0, {})}});
    ASSERT_TRUE(f.protocol->connect());
    for (std::uint8_t b : v2Frame(1, kModelBody))
        f.link->feed({b});
    EXPECT_EQ(f.protocol->execute(GetDeviceModelCommand()).resultCode, 0);
}

TEST(FramingV2, BadCrcIsNotAcceptedAndThePacketGoesOutAgain)
{
    Fixture<ProtocolV2> f;
    Bytes corrupt = v2Frame(1, kModelBody);
    corrupt[6] ^= 0x01;
    f.link->responder = scriptedDevice({{hex("8F 00 00 0F 1D"), v2Frame(0, {})},
                                        {hex("8F 03 00 01 00 FC 7D E6"), corrupt},
                                        {hex("8F 03 00 01 00 FC 7D E6"), v2Frame(1, kModelBody)}});
    ASSERT_TRUE(f.protocol->connect());
    EXPECT_EQ(f.protocol->execute(GetDeviceModelCommand()).resultCode, 0);
}

TEST(FramingV2, MissingAnswerEndsWithIoErrorAfterRetries)
{
    Fixture<ProtocolV2> f(100);
    f.link->responder = scriptedDevice({{hex("8F 00 00 0F 1D"), v2Frame(0, {})}});
    ASSERT_TRUE(f.protocol->connect());
    f.link->written.clear();
    EXPECT_EQ(f.protocol->execute(GetDeviceModelCommand()).resultCode, -1);
    EXPECT_GE(f.link->written.size(), 8u);
}

TEST(FramingV2, FrameCutInTheBodyRaisesAProtocolError)
{
    Fixture<ProtocolV2> f(80);
    f.link->responder = scriptedDevice({{hex("8F 00 00 0F 1D"), v2Frame(0, {})}});
    ASSERT_TRUE(f.protocol->connect());
    const Bytes frame = v2Frame(1, kModelBody);
    f.link->feed(Bytes(frame.begin(), frame.begin() + 7));
    try {
        f.protocol->execute(GetDeviceModelCommand());
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.code(), -11);
    }
}

TEST(FramingV2, FrameMissingOnlyItsCrcGivesRangeError)
{
    Fixture<ProtocolV2> f(80);
    f.link->responder = scriptedDevice({{hex("8F 00 00 0F 1D"), v2Frame(0, {})}});
    ASSERT_TRUE(f.protocol->connect());
    const Bytes frame = v2Frame(1, kModelBody);
    f.link->feed(Bytes(frame.begin(), frame.end() - 2));
    EXPECT_EQ(f.protocol->execute(GetDeviceModelCommand()).resultCode, -9);
}

TEST(FramingV2, FailsToConnectWithoutAnswer)
{
    Fixture<ProtocolV2> f(60);
    oxtest::LogCapture::clear();
    EXPECT_FALSE(f.protocol->connect());
    EXPECT_TRUE(oxtest::LogCapture::contains("can't synchronize packets in"));
}

TEST(FramingV2, PasswordBytesAreMaskedAlsoWhenStuffed)
{
    Fixture<ProtocolV2> f;
    f.link->responder = scriptedDevice({{hex("8F 00 00 0F 1D"), v2Frame(0, {})}});
    ASSERT_TRUE(f.protocol->connect());
    oxtest::LogCapture::clear();
    f.protocol->execute(ReadShortStatusCommand(0x8F1E));
    // 8F LEN(07 00) ID(01 00) 10, then the password 1E 8F 00 00, stuffed to five bytes.
    EXPECT_EQ(f.protocol->lastWrittenBytes().substr(0, 22), "8F0700010010**********");
    EXPECT_FALSE(oxtest::LogCapture::contains("1E 9F 81"));
}

TEST(FramingV2, PasswordsInTableWritesAndModelAnswersAreMasked)
{
    Fixture<ProtocolV2> f;
    f.link->responder = scriptedDevice({{hex("8F 00 00 0F 1D"), v2Frame(0, {})}});
    ASSERT_TRUE(f.protocol->connect());
    f.link->feed(v2Frame(1, hex("1E 00")));
    // A user's password written into the users' table: table 2, field 1.
    EXPECT_EQ(f.protocol->execute(WriteTableCommand(30, 2, 1, 1, 4321u, 4u)).resultCode, 0);
    EXPECT_EQ(f.protocol->lastWrittenBytes().find("E1100000"), std::string::npos);
    EXPECT_NE(f.protocol->lastWrittenBytes().find("1E********"), std::string::npos);
    Bytes params = hex("F7 00");
    params.resize(2 + 31, 0x07);
    f.link->feed(v2Frame(2, params));
    EXPECT_EQ(f.protocol->execute(GetDeviceModelWideCommand(1)).resultCode, 0);
    EXPECT_EQ(f.protocol->lastReadBytes().find_first_not_of('*'), std::string::npos);
}
