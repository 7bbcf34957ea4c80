// A register that misbehaves, seen from the caller of the JSON interface: a
// link that drops after the register closed a receipt, frame logs of commands
// that carry the password, and answers whose checksums are always bad.
#include "support/Counterparts.h"
#include "support/JsonDriver.h"
#include "support/LogCapture.h"
#include "support/TaskText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace oxtest;

namespace {

const std::string kSale =
    R"({"type":"sell","password":1,"items":[{"type":"position","name":"Чай","price":10,"quantity":1,"paymentObject":"commodity","paymentMethod":"fullPayment","tax":{"type":"none"}}],"payments":[{"type":"cash","sum":10}],"total":10})";

class ClosingLinkDrop : public ::testing::TestWithParam<const char*> {};

// The link goes down at the receipt's closing command: after the register ran
// it (the receipt closed: the answer reports it, and a retry is not needed),
// or before it ran (the receipt is still open: the answer is a failure and the
// receipt is cancelled); or later, at a reading after the receipt closed.
TEST_P(ClosingLinkDrop, TheAnswerSaysWhatTheRegisterDid)
{
    Emulator emulator("tcp", {"--session", "open"});
    ASSERT_NE(configureDriver(emulator, GetParam()).find("completed"), std::string::npos);

    emulator.control->send("fault close-after code=FF45");
    const std::string closed = withoutTimes(runTask(kSale));
    EXPECT_EQ(closed, R"({"fiscalParams":{"fiscalDocumentDateTime":"<time>","fiscalDocumentNumber":3,"fiscalDocumentSign":"","fiscalReceiptNumber":1,"fnNumber":"9999078900012345","fnsUrl":"www.nalog.gov.ru","registrationNumber":"0000000001012345","shiftNumber":1,"total":10.0}})");
    auto state = emulator.control->send("state");
    EXPECT_EQ(stateLines(state, "event=").size(), 1u);
    EXPECT_EQ(stateLines(state, "receipt="), std::vector<std::string>{"none"});

    emulator.control->send("fault close code=FF45");
    const std::string failed = runTask(kSale);
    EXPECT_NE(failed.find(R"("message":"FNCloseCheckEx is failed","status":"failed")"), std::string::npos) << failed;
    state = emulator.control->send("state");
    EXPECT_EQ(stateLines(state, "event=").size(), 1u) << "no second receipt was registered";
    EXPECT_EQ(stateLines(state, "receipt="), std::vector<std::string>{"none"}) << "the open receipt was cancelled";

    // The link goes down at a reading after the receipt closed (its numbers
    // in the shift): the receipt is registered, and its answer says so.
    emulator.control->send("fault close-after code=FF40");
    const std::string read = runTask(kSale);
    EXPECT_EQ(read.find(R"("status":"failed")"), std::string::npos) << read;
    EXPECT_NE(read.find(R"("fiscalDocumentNumber":4,)"), std::string::npos) << read;
    EXPECT_NE(read.find(R"("total":10.0)"), std::string::npos) << read;
    EXPECT_EQ(stateLines(emulator.control->send("state"), "event=").size(), 2u);

    // The register works on with the next sale.
    EXPECT_NE(runTask(kSale).find(R"("fiscalReceiptNumber":)"), std::string::npos);
    EXPECT_EQ(stateLines(emulator.control->send("state"), "event=").size(), 3u);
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
