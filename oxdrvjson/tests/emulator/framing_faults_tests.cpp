// Both framings against the register emulator: the frames on the wire are the
// ones the protocol describes, and malformed, split, late and missing answers
// give retries and then clear results, never a crash; the link recovers.
#include "printerprotocol/HaldenFiscalPrinter.h"
#include "support/Counterparts.h"
#include "support/DapiClient.h"

#include <gtest/gtest.h>

using namespace oxdrv;
using oxtest::Emulator;

namespace {

// Cuts the hex into pairs, so "8F0300" becomes "8F 03 00". No blank is added at the end, so the
// caller can choose what must follow the last pair. Mask characters are paired in the same way.
std::string spaced(const std::string& compact)
{
    std::string out;
    for (std::size_t i = 0; i < compact.size(); i += 2) {
        if (i)
            out.push_back(' ');
        out += compact.substr(i, 2);
    }
    return out;
}

struct Device {
    Device(Emulator& emulator, const std::string& framing, const std::string& query = {})
        : device(HaldenFiscalPrinter::instanceFromURI(emulator.uri(framing, query)))
    {
        // Password and reconnecting are set before the link opens. The outcome goes into connected
        // because the ASSERT macros return from their function and cannot be used in a
        // constructor, so each test has to check it.
        device->updatePassword();
        device->setAutoReconnect(true);
        connected = device->executor().protocol().connect();
    }
    PrinterProtocol& protocol() { return device->executor().protocol(); }
    std::unique_ptr<HaldenFiscalPrinter> device;
    bool connected = false;
};

} // namespace

class Framings : public ::testing::TestWithParam<const char*> {};

TEST_P(Framings, FramesOnTheWireAreByteExact)
{
    const std::string framing = GetParam();
    Emulator emulator("tcp");
    Device d(emulator, framing);
    ASSERT_TRUE(d.connected);
    struct Sent {
        std::function<int()> run;
        std::string frame; // as the protocol describes it, password masked (and then its checksum)
    };
    const bool v1 = framing == "v1";
    // In v1 the byte after 02 counts command and data, and the checksum is their XOR with it: 01
    // xor FC is FD. In v2 the length is two bytes, low first, and includes the two-byte
    // identifier: 0300 covers 0100 and FC. Identifiers run 1, 2, 3, so the entries must keep their
    // order on a fresh link. The stars cover a four-byte password (8) and the checksum (2 in v1, 4
    // in v2).
    const std::vector<Sent> sent = {
        {[&] { return d.protocol().execute(GetDeviceModelCommand()).resultCode; }, v1 ? "0201FCFD" : "8F03000100FC"},
        {[&] { return d.device->executor().executeCommand<ReadShortStatusCommand>().resultCode; },
         v1 ? "020510**********" : "8F07000200" "10************"},
        {[&] { return d.device->executor().executeCommand<GetFsStatusCommand>().resultCode; },
         v1 ? "0206FF01**********" : "8F08000300" "FF01************"},
    };
    for (const auto& s : sent) {
        ASSERT_EQ(s.run(), 0) << s.frame;
        const std::string written = d.protocol().lastWrittenBytes();
        EXPECT_EQ(written.substr(0, s.frame.size()), s.frame);
        // The emulator received and logged the same bytes (its log shows the
        // checksum, which the library's log hides beside a password).
        const bool masked = s.frame.find('*') != std::string::npos;
        // The unmasked v2 entry has no checksum in the table, so the whole written frame is taken
        // and its checksum is compared with the emulator's log. In v1 the text is cut to the
        // table's frame.
        std::string frame = v1 ? written.substr(0, s.frame.size()) : written;
        if (masked)
            frame.resize(frame.size() - (v1 ? 2 : 4));
        // With the masked checksum cut off, more bytes follow in the log, hence the blank. A
        // complete frame must end its line.
        EXPECT_NE(emulator.frameLog().find("RX " + spaced(frame) + (masked ? " " : "\n")), std::string::npos) << spaced(frame);
    }
}

struct Fault {
    const char* name;
    const char* framing;
    const char* spec;   // the emulator's fault
    // Zero means the retries succeeded, negative values come from the library, and positive ones
    // are the register's own error: "error err=73" is hexadecimal and comes back as 0x73.
    int expected;       // the command's result
};

class FaultyAnswers : public ::testing::TestWithParam<Fault> {};

TEST_P(FaultyAnswers, GiveRetriesThenAClearResultAndTheLinkRecovers)
{
    const Fault& f = GetParam();
    Emulator emulator("tcp", {"--v1-repeat-ms", "100"});
    // The timeout lies between the delays in the table: 300 ms still gives 0, 2000 ms gives -1.
    // Changing it means checking those rows again.
    Device d(emulator, f.framing, "timeout=1200");
    ASSERT_TRUE(d.connected);
    ASSERT_EQ(emulator.control->send(std::string("fault ") + f.spec).size(), 0u);
    int result;
    // A failure may arrive as a result code or as an Exception, and both are reduced to one number
    // for the table. Another exception type escapes and fails the test.
    try {
        result = d.device->executor().executeCommand<ReadShortStatusCommand>().resultCode;
    } catch (const Exception& e) {
        result = e.code();
    }
    EXPECT_EQ(result, f.expected) << f.name;
    // Must come before the recovery check, or a lasting fault such as mute would hit the next
    // command too.
    emulator.control->send("clear-faults");
    // The next command goes through (reconnecting when the link was closed).
    d.device->nativePrinter();
    int next = -1;
    // The first attempts may still meet the leftovers of the fault, so up to three are allowed,
    // stopping at the first 0. An exception is not caught here and fails the test.
    for (int attempt = 0; attempt < 3 && next != 0; ++attempt)
        next = d.device->executor().executeCommand<ReadShortStatusCommand>().resultCode;
    EXPECT_EQ(next, 0) << f.name;
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, FaultyAnswers,
    ::testing::Values(Fault{"v1_split", "v1", "split ms=1", 0}, Fault{"v2_split", "v2", "split ms=1", 0},
                      Fault{"v1_late", "v1", "delay ms=300", 0}, Fault{"v2_late", "v2", "delay ms=300", 0},
                      Fault{"v1_noise", "v1", "noise bytes=3", 0}, Fault{"v2_noise", "v2", "noise bytes=7", 0},
                      Fault{"v1_corrupt_repeated", "v1", "corrupt", 0}, Fault{"v2_corrupt_resent", "v2", "corrupt", 0},
                      Fault{"v1_answer_repeated", "v1", "drop-answer", 0},
                      Fault{"v2_answer_lost_resent", "v2", "drop-answer", 0},
                      Fault{"v2_request_lost_resent", "v2", "drop-request", 0},
                      Fault{"v2_stale_identifier_resent", "v2", "stale-id", 0},
                      Fault{"v1_request_lost", "v1", "drop-request 5", -1},
                      Fault{"v1_nak", "v1", "nak 5", -1},
                      Fault{"v1_too_late", "v1", "delay ms=2000", -1}, Fault{"v2_too_late", "v2", "delay 5 ms=2000", -1},
                      Fault{"v1_mute", "v1", "mute", -1}, Fault{"v2_mute", "v2", "mute", -1},
                      Fault{"v1_closed", "v1", "close", -1}, Fault{"v2_closed", "v2", "close", -1},
                      Fault{"v1_cut_body", "v1", "truncate bytes=3", -9}, Fault{"v2_cut_body", "v2", "truncate bytes=3", -9},
                      Fault{"v1_busy", "v1", "busy", 0x50}, Fault{"v2_refused", "v2", "error err=73", 0x73}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Both, Framings, ::testing::Values("v1", "v2"));

TEST(RegisterLink, ARegisterThatNeverAnswersGivesATimeOut)
{
    Emulator emulator("tcp");
    oxtest::DapiClient client;
    ASSERT_EQ(client.connect(emulator.uri("v2", "timeout=300")), 0);
    // Sent only after connecting, since connect itself has to succeed.
    emulator.control->send("mute");
    const auto answer = client.run(R"({"command":"short_status"})");
    EXPECT_EQ(oxtest::codeOf(answer), -1);
    EXPECT_EQ(answer.at("message").as_string(), "Inout error");
}
