// A register that misbehaves, seen from the caller of the JSON interface: a
// link that drops after the register closed a receipt, frame logs of commands
// that carry the password, and answers whose checksums are always bad.
#include "support/Counterparts.h"
#include "support/JsonDriver.h"
#include "support/LogCapture.h"
#include "support/TaskText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

using namespace oxtest;

namespace {

const std::string kSale =
    R"({"type":"sell","password":1,"items":[{"type":"position","name":"Чай","price":10,"quantity":1,"paymentObject":"commodity","paymentMethod":"fullPayment","tax":{"type":"none"}}],"payments":[{"type":"cash","sum":10}],"total":10})";

std::string textOf(const boost::json::value& answer, const char* key)
{
    const boost::json::value* member = answer.is_object() ? answer.as_object().if_contains(key) : nullptr;
    return member && member->is_string() ? std::string(member->as_string()) : std::string();
}

class ClosingLinkDrop : public ::testing::TestWithParam<const char*> {};

// The answer to the receipt's closing command is lost: the register ran it
// (the receipt closed) and the link dropped, or its answer never came. The
// fiscal sign came only with that answer: the task answers a failure of the
// link's class (never success without the sign, never a cancel) that names
// the document the fiscal storage closed, so that the caller asks the
// register. When the link drops before the command ran the receipt is still
// open: the answer is a failure and the receipt is cancelled; when it drops
// later, at a reading after the receipt closed, the receipt is registered.
TEST_P(ClosingLinkDrop, TheAnswerSaysWhatTheRegisterDid)
{
    Emulator emulator("tcp", {"--session", "open"});
    ASSERT_NE(configureDriver(emulator, GetParam()).find("completed"), std::string::npos);

    struct Case {
        const char* fault;
        // Whether the answer stays lost: the link dropped after the register
        // ran the closing. An answer the register did not send is asked for
        // again by the framing (repeated, or sent again under its identifier).
        bool lost;
    };
    int events = 0;
    for (const Case& c : {Case{"fault close-after code=FF45", true}, Case{"fault drop-answer code=FF45", false}}) {
        SCOPED_TRACE(c.fault);
        emulator.control->send("clear-commands");
        emulator.control->send(c.fault);
        const boost::json::value answer = runTaskValue(kSale);
        ASSERT_TRUE(answer.is_object()) << answer;
        const std::string document = std::to_string(3 + events);
        if (c.lost) {
            EXPECT_EQ(textOf(answer, "status"), "failed") << answer;
            const boost::json::value* code = answer.as_object().if_contains("code");
            ASSERT_TRUE(code && code->is_int64()) << answer;
            EXPECT_LT(code->as_int64(), 0) << "a failure of the link, not a refusal of the register: " << answer;
            EXPECT_EQ(textOf(answer, "message"), "the answer to closing the receipt was lost: the fiscal storage closed it "
                                                 "as document " + document + ", its fiscal sign is unknown");
            EXPECT_FALSE(answer.as_object().contains("fiscalParams"));
        } else {
            ASSERT_TRUE(answer.as_object().contains("fiscalParams")) << answer;
            EXPECT_EQ(answer.at("fiscalParams").at("fiscalDocumentNumber").to_number<int>(), 3 + events);
            EXPECT_NE(textOf(answer.at("fiscalParams"), "fiscalDocumentSign"), "");
        }
        const auto state = emulator.control->send("state");
        EXPECT_EQ(stateLines(state, "event=").size(), static_cast<std::size_t>(++events)) << "the receipt closed once";
        EXPECT_EQ(stateLines(state, "receipt="), std::vector<std::string>{"none"});
        std::vector<std::string> afterClose;
        bool closing = false;
        for (const std::string& line : emulator.control->send("commands")) {
            std::istringstream in(line);
            std::string seq, conn, code;
            in >> seq >> conn >> code;
            if (closing)
                afterClose.push_back(code);
            closing = closing || code == "FF45";
        }
        EXPECT_EQ(std::count(afterClose.begin(), afterClose.end(), "88"), 0) << "the closed receipt is not cancelled";
    }

    emulator.control->send("fault close code=FF45");
    const std::string failed = runTask(kSale);
    EXPECT_NE(failed.find(R"("message":"FNCloseCheckEx is failed","status":"failed")"), std::string::npos) << failed;
    auto state = emulator.control->send("state");
    EXPECT_EQ(stateLines(state, "event=").size(), 2u) << "no other receipt was registered";
    EXPECT_EQ(stateLines(state, "receipt="), std::vector<std::string>{"none"}) << "the open receipt was cancelled";

    // The link goes down at a reading after the receipt closed (its numbers
    // in the shift): the receipt is registered, and its answer says so.
    emulator.control->send("fault close-after code=FF40");
    const std::string read = runTask(kSale);
    EXPECT_EQ(read.find(R"("status":"failed")"), std::string::npos) << read;
    EXPECT_NE(read.find(R"("fiscalDocumentNumber":5,)"), std::string::npos) << read;
    EXPECT_NE(read.find(R"("total":10.0)"), std::string::npos) << read;
    EXPECT_EQ(stateLines(emulator.control->send("state"), "event=").size(), 3u);

    // The register works on with the next sale, with its fiscal sign.
    const boost::json::value next = runTaskValue(kSale);
    ASSERT_TRUE(next.is_object() && next.as_object().contains("fiscalParams")) << next;
    EXPECT_EQ(next.at("fiscalParams").at("fiscalDocumentNumber").to_number<int>(), 6);
    EXPECT_NE(textOf(next.at("fiscalParams"), "fiscalDocumentSign"), "");
    EXPECT_EQ(stateLines(emulator.control->send("state"), "event=").size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Framings, ClosingLinkDrop, ::testing::Values("v1", "v2"));

// The link goes down at the reading of the shift's number after the register
// opened the shift: the shift is open, and the answer says so instead of a
// failure that asks for a second opening.
TEST(OpeningLinkDrop, AShiftOpenedBeforeTheLinkDroppedIsNotReportedFailed)
{
    Emulator emulator("tcp", {"--session", "closed"});
    ASSERT_NE(configureDriver(emulator, "v2").find("completed"), std::string::npos);

    emulator.control->send("fault close-after code=FF40");
    const std::string opened = runTask(R"({"type":"openShift","password":1})");
    EXPECT_EQ(opened.find(R"("status":"failed")"), std::string::npos) << opened;
    EXPECT_NE(opened.find(R"("fiscalDocumentNumber":)"), std::string::npos) << opened;
    EXPECT_EQ(opened.find(R"("shiftNumber")"), std::string::npos) << "a number that was not read is left out: " << opened;
    EXPECT_EQ(stateLines(emulator.control->send("state"), "session="), std::vector<std::string>{"open"});

    // The register works on: a sale in the shift just opened.
    EXPECT_NE(runTask(kSale).find(R"("shiftNumber":1,)"), std::string::npos);
}

// The register restarts at the receipt's closing command: before it made the
// document (the open receipt is gone at power-up: the storage's last document
// is the one before the receipt) or right after. Neither is a success: the
// first is a failure, the second names the document made without its sign.
TEST(RegisterReboot, AtTheClosingIsToldFromTheFiscalStorage)
{
    Emulator emulator("tcp", {"--session", "open"});
    ASSERT_NE(configureDriver(emulator, "v2").find("completed"), std::string::npos);
    const std::vector<std::string> armed = emulator.control->send("fault reboot before-close once");
    if (!armed.empty() && armed.front().rfind("ERR", 0) == 0)
        GTEST_SKIP() << "the emulator cannot restart at a closing yet: " << armed.front();
    const boost::json::value before = runTaskValue(kSale);
    EXPECT_EQ(textOf(before, "status"), "failed") << before;
    EXPECT_EQ(textOf(before, "message"), "FNCloseCheckEx is failed") << before;
    EXPECT_TRUE(stateLines(emulator.control->send("state"), "event=").empty()) << "no receipt was made";

    emulator.control->send("fault reboot after-close once");
    const boost::json::value after = runTaskValue(kSale);
    EXPECT_EQ(textOf(after, "status"), "failed") << after;
    EXPECT_EQ(textOf(after, "message"),
              "the answer to closing the receipt was lost: the fiscal storage closed it as document 3, its fiscal sign is "
              "unknown");
    EXPECT_EQ(stateLines(emulator.control->send("state"), "event=").size(), 1u);
}

// A register that answers its fiscal storage's number or its registration
// number in a wrong form (not 16 digits): the document is made, but its
// answer is no fiscal data to store; the task answers the driver's protocol
// error (a failure of the link's class) naming the number, for receipts and
// shift documents alike.
TEST(WrongNumbers, AreRefusedAsABadAnswerOfTheRegister)
{
    struct Case {
        std::vector<std::string> switches;
        const char* setting;
        const char* message;
    };
    const Case cases[] = {
        {{"--fs-number", "99990789000123AB"}, nullptr, "the register answered a fiscal storage number of a wrong form"},
        {{"--fs-number", "12345"}, nullptr, "the register answered a fiscal storage number of a wrong form"},
        {{}, "set table 18 1 3 00000000010123XY", "the register answered a registration number of a wrong form"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message + std::string(" ") + (c.setting ? c.setting : c.switches.back()));
        std::vector<std::string> switches{"--session", "closed"};
        switches.insert(switches.end(), c.switches.begin(), c.switches.end());
        Emulator emulator("tcp", switches);
        ASSERT_NE(configureDriver(emulator, "v2").find("completed"), std::string::npos);
        if (c.setting)
            emulator.control->send(c.setting);
        for (const std::string& task : {std::string(R"({"type":"openShift","password":1})"), kSale,
                                        std::string(R"({"type":"closeShift","password":1})")}) {
            const boost::json::value answer = runTaskValue(task);
            EXPECT_EQ(textOf(answer, "status"), "failed") << task << answer;
            EXPECT_EQ(textOf(answer, "message"), c.message) << task;
            const boost::json::value* code = answer.is_object() ? answer.as_object().if_contains("code") : nullptr;
            EXPECT_TRUE(code && code->is_int64() && code->as_int64() == -11) << answer;
        }
        EXPECT_EQ(stateLines(emulator.control->send("state"), "event=").size(), 1u) << "the sale was made once";
    }
}

class PasswordFrames : public ::testing::TestWithParam<const char*> {};

// A frame whose password bytes are masked in the log has its checksum masked
// too: the checksum of the visible bytes would give the password back.
TEST_P(PasswordFrames, TheirChecksumIsMaskedToo)
{
    Emulator emulator("tcp");
    ASSERT_NE(configureDriver(emulator, GetParam()).find("completed"), std::string::npos);
    LogCapture::clear();
    EXPECT_NE(runTask(R"({"type":"getDeviceStatus","password":1})").find("deviceStatus"), std::string::npos);
    std::size_t masked = 0;
    for (const std::string& line : LogCapture::lines()) {
        const auto frame = line.find("-> ");
        if (frame == std::string::npos || line.find("**", frame) == std::string::npos)
            continue;
        ++masked;
        EXPECT_EQ(line.substr(line.size() - 2), "**") << line;
        EXPECT_EQ(line.find(" 01 00 00 00 "), std::string::npos) << line;
    }
    EXPECT_GT(masked, 0u);
}

INSTANTIATE_TEST_SUITE_P(Framings, PasswordFrames, ::testing::Values("v1", "v2"));

// A register whose firmware date bytes make no calendar date (FF FF FF, read
// as day 255 of month 255 of 2255): the task runs, and the date is logged as
// the year those bytes come to, which no clock time point in nanoseconds holds.
TEST(OddFirmwareDate, TheTaskRunsAndTheDateIsLoggedAsItsBytesMakeIt)
{
    Emulator emulator("tcp", {"--fw-date", "255.255.255"});
    ASSERT_NE(configureDriver(emulator, "v2").find("completed"), std::string::npos);
    LogCapture::clear();
    EXPECT_NE(runTask(R"({"type":"getDeviceStatus","password":1})").find("deviceStatus"), std::string::npos);
    EXPECT_GT(LogCapture::count("fw_date: 227"), 0u);
}

// Framing 2 against a register whose answers all have bad checksums: the
// packet goes out again at a bounded rate (once per attempt, a third of the
// command's budget), not as fast as the link allows, and the task fails.
TEST(BadChecksums, FramingTwoResendsAtABoundedRate)
{
    Emulator emulator("tcp");
    ASSERT_NE(configureDriver(emulator, "v2", "timeout=600").find("completed"), std::string::npos);
    emulator.control->send("fault corrupt 999999 code=11");
    const std::string before = emulator.frameLog();
    const std::string answer = runTask(R"({"type":"getDeviceStatus","password":1})");
    EXPECT_NE(answer.find(R"("status":"failed")"), std::string::npos) << answer;
    const std::string log = emulator.frameLog().substr(before.size());
    std::size_t spoiled = 0;
    for (std::size_t at = log.find("answer CRC spoiled"); at != std::string::npos; at = log.find("answer CRC spoiled", at + 1))
        ++spoiled;
    EXPECT_GE(spoiled, 1u);
    // 600 ms of budget and at least 200 ms per attempt: a few sends per
    // command, whatever tries the library makes to connect.
    EXPECT_LE(spoiled, 16u) << log.substr(0, 2000);
}

} // namespace
