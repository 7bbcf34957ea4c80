// Tasks the JSON interface must refuse with its own answers (never a crash,
// always valid UTF-8 JSON), the entry's frame (configure failures, the kept
// answer) and a register that drops the connection in the middle of a receipt.
#include "classic/classic_interface.h"
#include "json/Handlers.h"
#include "json/kkt_driver.h"
#include "support/ChildProcess.h"
#include "support/Counterparts.h"
#include "support/JsonDriver.h"
#include "support/Loopback.h"
#include "support/TaskText.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

using namespace oxtest;

namespace {

// Sends task texts through the JSON entry and compares the complete answer text, then asks the
// emulator over its control channel what state the register was left in. Most tests start an
// Emulator and point the driver at it with configureDriver before the first task. The driver keeps
// its URI and its last answer between calls, so the order of tasks inside a test matters. A
// refusal is usually followed by a plain "test" task, whose answer "{}" shows that the driver
// still works.
const std::string kSystemError = R"({"code":32775,"message":"system error","status":"failed"})";
const std::string kNoType = R"({"code":32769,"message":"type is not defined","status":"failed"})";
const std::string kUnknown = R"({"code":80,"message":"uknown command","status":"failed"})";
const std::string kNoPassword = R"({"code":32769,"message":"no password found","status":"failed"})";

// Answers are compared as text, so the keys must stand in the order the library writes them: code,
// message, status. The message goes in unescaped and must hold no quotes or backslashes. For
// example, failure(142, "x") gives {"code":142,"message":"x","status":"failed"}.
std::string failure(int code, const std::string& message)
{
    return R"({"code":)" + std::to_string(code) + R"(,"message":")" + message + R"(","status":"failed"})";
}

// An answer must be one JSON value in valid UTF-8.
void expectValidJson(const std::string& answer)
{
    // With an error code the parser reports bad text instead of throwing, so the test goes on to
    // its next case. By default it refuses invalid UTF-8 and text after the value too.
    boost::system::error_code ec;
    boost::json::parse(answer, ec);
    EXPECT_FALSE(ec) << answer;
}

// One row: a label for the failure message, the text sent, and the whole answer expected.
struct BadTask {
    const char* what;
    std::string task;
    std::string answer;
};

TEST(JsonBadTasks, AreAnsweredWithTheirErrors)
{
    Emulator emulator("tcp");
    configureDriver(emulator, "v2");
    // One emulator and one open shift serve all the rows, so a row that left something behind
    // would disturb those after it.
    runTask(R"({"type":"openShift","password":1})");
    // Complete but for its name, so the missing name is what the row using it is about.
    const std::string position = R"({"type":"position","price":1,"quantity":1,"paymentObject":"commodity","paymentMethod":"fullPayment"})";
    // Text that does not parse, or a field that is an object or array where a plain value belongs,
    // gives the system error; a value that parses but lacks a usable type gives "type is not
    // defined". A number as type is merely an unknown command. The correction row has two faults
    // and pins which is answered first: the password. A few rows expect no failure object: "[]",
    // "null", or an array with an error for each mark.
    const BadTask cases[] = {
        {"not JSON", "not json", kSystemError},
        {"text after the value", R"({"type":"test"} {})", kSystemError},
        {"empty text", "", kSystemError},
        {"a comment", R"({"type":"test" /* no */})", kSystemError},
        {"invalid UTF-8", "{\"type\":\"te\xff\xfe\"}", kSystemError},
        {"a cut UTF-8 sequence", "{\"type\":\"\xd0\"}", kSystemError},
        {"an array", "[1,2]", kNoType},
        {"a number", "42", kNoType},
        {"no type", "{}", kNoType},
        {"type null", R"({"type":null})", kNoType},
        {"type empty", R"({"type":""})", kNoType},
        {"type in capitals", R"({"type":"TEST"})", kUnknown},
        {"type with a small letter", R"({"type":"openshift","password":1})", kUnknown},
        {"type a number", R"({"type":5})", kUnknown},
        {"type an object", R"({"type":{"a":1}})", kSystemError},
        {"type an array", R"({"type":["sell"]})", kSystemError},
        {"an oversized type", R"({"type":")" + std::string(1 << 20, 'x') + R"("})", kUnknown},
        {"password an object", R"({"type":"sell","password":{"x":1}})", kSystemError},
        {"password missing", R"({"type":"sell"})", kNoPassword},
        {"password negative", R"({"type":"getFnStatus","password":-1})", kNoPassword},
        {"password beyond 64 bits", R"({"type":"getFnStatus","password":")" + std::string(40, '9') + R"("})", kNoPassword},
        {"password letters", R"({"type":"reportX","password":"abc"})", kNoPassword},
        // Numbers beyond the register's 32 bits are not cut to their low bits (4294967297 is not 1).
        {"password beyond 32 bits", R"({"type":"reportX","password":4294967297})", kNoPassword},
        {"cash sum missing", R"({"type":"cashIn","password":1})", failure(32769, "no cashSum found")},
        {"cash sum an array", R"({"type":"cashIn","password":1,"cashSum":[1]})", kSystemError},
        {"cash sum negative", R"({"type":"cashOut","password":1,"cashSum":-0.01})", failure(32769, "no cashSum found")},
        {"both VAT rates", R"({"type":"sell","password":1,"taxes":[{"type":"vat20","sum":1},{"type":"vat122","sum":1}]})",
         failure(32769, "NDS should be either 20 or 22")},
        {"correction: password before rates", R"({"type":"sellCorrection","taxes":[{"type":"vat20"},{"type":"vat22"}]})", kNoPassword},
        {"item without a name", R"({"type":"sell","password":1,"items":[)" + position + "]}", failure(32769, "failed to print positions")},
        {"item without a type", R"({"type":"sell","password":1,"items":[{"name":"x"}]})", failure(32769, "failed to print positions")},
        {"item price an object", R"({"type":"sell","password":1,"items":[{"type":"position","name":"x","quantity":1,"price":{}}]})", kSystemError},
        {"items not an array", R"({"type":"sell","password":1,"items":"x","payments":[{"type":"cash","sum":1}]})",
         failure(142, "FNCloseCheckEx is failed")},
        {"phones not texts", R"({"type":"sell","password":1,"supplierInfo":{"phones":[5]}})", kSystemError},
        {"fraction of three parts",
         R"({"type":"sell","password":1,"items":[{"type":"position","name":"x","price":1,"quantity":1,"paymentObject":"commodity","paymentMethod":"fullPayment","imcParams":{"itemFractionalAmount":"1/2/3"}}]})",
         failure(32769, "failed to print positions")},
        {"an EAN-13 code with a sign", R"({"type":"nonFiscal","password":1,"items":[{"type":"barcode","barcode":"-1","barcodeType":"EAN13"}]})",
         failure(-8, "failed to print items")},
        {"picture without pixels", R"({"type":"loadImage"})", failure(32769, "pixels are not found")},
        {"picture width 0", R"({"type":"loadImage","pixels":"AAAA","width":0})", failure(32769, "width must be positive number")},
        {"picture width beyond 32 bits", R"({"type":"loadImage","pixels":"AAAA","width":4294967297,"line":1})",
         failure(32769, "width must be positive number")},
        {"picture line 400", R"({"type":"loadImage","pixels":"AAAA","width":3,"line":400})", failure(32769, "line must be between 0 and 399")},
        {"picture not Base64", R"({"type":"loadImage","pixels":"@@@@","width":3,"line":1})", kSystemError},
        {"marking check without data", R"({"type":"beginMarkingCodeValidation","password":1})", failure(32769, "No data provided")},
        {"accepting without a password", R"({"type":"acceptMarkingCode"})", kNoPassword},
        {"marking code without imc", R"({"type":"validateMarks","password":1,"params":[{"imcModeProcessing":0}]})", R"([{"driverError":{"code":32769}}])"},
        {"validateMarks without params", R"({"type":"validateMarks","password":1})", "[]"},
        // The register decides about a tag longer than the format allows; this one goes on to a receipt without items.
        {"an oversized tag text", R"({"type":"sell","password":1,"operator":{"name":")" + std::string(3000, 'z') + R"("}})",
         failure(142, "FNCloseCheckEx is failed")},
        {"an oversized text to print", R"({"type":"reportX","password":1,"preItems":[{"type":"text","font":1,"text":")" + std::string(4000, 'z') + R"("}]})", "null"},
    };
    // The label goes into the messages because the rows share these lines; the checks don't stop
    // the loop, so one run shows all the rows that differ.
    for (const BadTask& c : cases) {
        const std::string answer = runTask(c.task);
        EXPECT_EQ(answer, c.answer) << c.what;
        expectValidJson(answer);
        // The register is left as it was: no receipt stays open.
        EXPECT_EQ(stateLines(emulator.control->send("state"), "receipt=").at(0), "none") << c.what;
    }
    // After all the refusals on the same connection, an ordinary task must still be answered.
    EXPECT_EQ(runTask(R"({"type":"test"})"), "{}");
}

// The entry sends each receipt type to its own handler; a handler given
// another's type refuses it before any command (the interface here is not
// even connected).
TEST(JsonBadTasks, ReceiptHandlersRefuseTypesNotTheirOwn)
{
    using Handler = kkt_driver::json (*)(kkt_driver::classic_interface&, const kkt_driver::json&);
    // Calls the handlers directly, past the entry, which would never pass them these types.
    const struct {
        const char* what;
        Handler handler;
        const char* task;
    } cases[] = {
        {"a correction to the receipt task", &kkt_driver::check, R"({"type":"sellCorrection","password":1})"},
        {"no type to the receipt task", &kkt_driver::check, R"({"password":1})"},
        {"a receipt to the correction task", &kkt_driver::checkCorrection, R"({"type":"sell","password":1})"},
        {"a type in capitals to the correction task", &kkt_driver::checkCorrection, R"({"type":"SellCorrection","password":1})"},
    };
    for (const auto& c : cases) {
        // A fresh interface, never connected, for each row: a handler that sent a command before
        // looking at the type would fail with another answer than the one expected.
        kkt_driver::classic_interface ci;
        EXPECT_EQ(c.handler(ci, kkt_driver::json::parse(c.task)).dump(), failure(32769, "invalid or missing type")) << c.what;
    }
}

TEST(JsonBadTasks, ARegisterTextThatIsNotUtf8IsASystemError)
{
    Emulator emulator("tcp");
    configureDriver(emulator, "v2");
    // The taxpayer number goes out as the register keeps it: here in code page 866.
    emulator.control->send("set table 18 1 2 ИНН");
    // In code page 866 these letters are the bytes 88 8D 8D, which cannot begin a UTF-8 character.
    // The answer cannot be written as valid JSON, so the system error replaces it whole.
    EXPECT_EQ(runTask(R"({"type":"getRegistrationInfo","password":1})"), kSystemError);
    EXPECT_EQ(runTask(R"({"type":"test"})"), "{}");
}

TEST(JsonEntry, KeepsOneAnswerForOneResponse)
{
    char buffer[8] = "unused";
    // With no answer kept, response gives 0 and leaves the buffer untouched.
    EXPECT_EQ(kkt_driver::response(buffer), 0);
    EXPECT_STREQ(buffer, "unused");

    // Before any configure the library tries its built-in serial line, which is not there.
    const int first = kkt_driver::request(R"({"type":"test"})");
    // The first answer is never fetched: the second request replaces it, and the response below
    // must give only the later one.
    const int second = kkt_driver::request("no json");
    // The size includes the closing NUL, so a buffer of exactly this size is enough.
    EXPECT_EQ(second, static_cast<int>(kSystemError.size() + 1));
    std::string answer(static_cast<std::size_t>(second), '\0');
    EXPECT_EQ(kkt_driver::response(answer.data()), 1);
    // Compared through c_str() because the string's own length counts the NUL and would make the
    // two differ.
    EXPECT_EQ(answer.c_str(), kSystemError);
    // The answer was handed out once and is gone. Nothing is written, so the 8-byte buffer will do
    // here.
    EXPECT_EQ(kkt_driver::response(buffer), 0);
    EXPECT_GT(first, 1);
}

// A task text with a NUL inside (the C++ entry takes its whole length) is
// refused whole: the part before the NUL is not run as if it were the task.
TEST(JsonEntry, ATaskWithANulInsideIsRefusedWhole)
{
    // Starts with the shift closed, so that running the part before the NUL would show as an open
    // one.
    Emulator emulator("tcp", {"--session", "closed"});
    configureDriver(emulator, "v2");
    const std::string opening = R"({"type":"openShift","password":1})";
    // After the NUL comes nothing, then junk, then a complete task: the NUL alone must be enough
    // for the refusal.
    for (const std::string& rest : {std::string(), std::string("junk"), std::string(R"({"type":"test"})")}) {
        std::string task = opening;
        task += '\0';
        task += rest;
        // Uses entry, which takes a std::string with its length; a C string handed to request
        // would end at the NUL and look like the plain task.
        EXPECT_EQ(kkt_driver::entry(task), kSystemError) << rest;
        EXPECT_EQ(stateLines(emulator.control->send("state"), "session="), std::vector<std::string>{"closed"}) << rest;
    }
    // The same task without the NUL runs.
    EXPECT_EQ(kkt_driver::entry(opening).find(R"("status":"failed")"), std::string::npos);
    // The counterpart to the loop: the shift opens now, so the earlier refusals were due to the
    // NUL and not to the task.
    EXPECT_EQ(stateLines(emulator.control->send("state"), "session="), std::vector<std::string>{"open"});
}

TEST(JsonEntry, ConfigureKeepsTheFormerUriWhenItFails)
{
    Emulator emulator("tcp");
    // The emulator is running, but this test has not yet told the driver about it, so the
    // connection fails.
    EXPECT_EQ(runTask(R"({"type":"test"})").find(R"("message":"fr connection failed")") != std::string::npos, true);
    // An empty URI and one that cannot be reached have different codes: 32770 here, 32771 below.
    EXPECT_EQ(runTask(R"({"type":"configure","uri":""})"), failure(32770, "no device found"));
    configureDriver(emulator, "v1");
    // A port nothing listens on.
    std::uint16_t port = 0;
    // Fills in a port that was free a moment ago; closing the listener leaves it without anyone
    // listening.
    const int listener = loopbackListener(port);
    ::close(listener);
    EXPECT_EQ(runTask(R"({"type":"configure","uri":"tcp://127.0.0.1:)" + std::to_string(port) + R"(?timeout=500"})"),
              failure(32771, "unable connect device"));
    // The answer "{}" needs a working register, so the driver must still be using the emulator's
    // URI and not the one that just failed.
    EXPECT_EQ(runTask(R"({"type":"test"})"), "{}");
    // The size counts bytes: Cyrillic letters take two.
    const std::string task = R"({"type":"getDeviceInfo","password":1})";
    const int size = kkt_driver::request(task.c_str());
    std::string answer(static_cast<std::size_t>(size), '\0');
    ASSERT_EQ(kkt_driver::response(answer.data()), 1);
    // The text up to the NUL plus one must give the size. Had the size counted letters, the
    // Cyrillic name looked for below would make it too small.
    EXPECT_EQ(std::string(answer.c_str()).size() + 1, static_cast<std::size_t>(size));
    EXPECT_NE(answer.find("ЭМУЛЯТОР"), std::string::npos);
}

// The parameter is the framing, passed to configureDriver, so the same drops are played through
// both.
class JsonConnectionDrop : public ::testing::TestWithParam<const char*> {};

TEST_P(JsonConnectionDrop, MidReceiptGivesACleanFailureAndAWorkingNextTask)
{
    Emulator emulator("tcp");
    configureDriver(emulator, GetParam());
    runTask(R"({"type":"openShift","password":1})");
    // Two items, 10 and 2, paid with 12 in cash. The cashier's name is there so that tag 1021 is
    // written and the drop at that step can happen.
    const std::string sale =
        R"({"type":"sell","password":1,"operator":{"name":"Иванова А."},"items":[{"type":"position","name":"Борщ","price":10,"quantity":1,"paymentObject":"commodity","paymentMethod":"fullPayment","tax":{"type":"vat20"}},)"
        R"({"type":"position","name":"Хлеб","price":2,"quantity":1,"paymentObject":"commodity","paymentMethod":"fullPayment","tax":{"type":"vat20"}}],)"
        R"("payments":[{"type":"cash","sum":12}],"total":12})";
    // Where the register closes the connection (the request is not run), and the answer.
    const struct {
        // The step at which the link drops, the emulator command that arranges it, and the answer.
        // The code is -1 throughout; only the message tells which step failed.
        const char* where;
        const char* fault;
        std::string answer;
    } cases[] = {
        {"at the opening", "fault close 1 code=8D", failure(-1, "failed to open receipt")},
        {"at the cashier's tag", "fault close 1 code=FF0C", failure(-1, "failed to write tag 1021")},
        {"at the first item", "fault close 1 code=FF46", failure(-1, "failed to print positions")},
        {"at the subtotal", "fault close 1 code=89", failure(-1, "CheckSubTotal is failed")},
        {"at the close", "fault close 1 code=FF45", failure(-1, "FNCloseCheckEx is failed")},
    };
    // Counts the sales that went through. A new emulator starts with each framing, so numbering
    // begins at 1, and a dropped sale must not use up a number: after the five rows the last
    // receipt is 5.
    int receipts = 0;
    // The rows follow the course of a receipt, from its opening to its close, so the cancelling is
    // tried with more and more already registered.
    for (const auto& c : cases) {
        emulator.control->send(c.fault);
        EXPECT_EQ(runTask(sale), c.answer) << c.where;
        // The receipt was cancelled after reconnecting: nothing stays open.
        EXPECT_EQ(stateLines(emulator.control->send("state"), "receipt=").at(0), "none") << c.where;
        // Removed before the second sale, so that nothing left of the fault can hit the sale that
        // has to succeed.
        emulator.control->send("clear-faults");
        // The next task works, and the register counted only the receipts it closed.
        EXPECT_NE(withoutTimes(runTask(sale)).find(R"("fiscalReceiptNumber":)" + std::to_string(++receipts)), std::string::npos)
            << c.where;
    }
    EXPECT_EQ(runTask(R"({"type":"test"})"), "{}");
}

// Names the two runs v1 and v2 instead of by index, so that a failure shows its framing.
INSTANTIATE_TEST_SUITE_P(Framings, JsonConnectionDrop, ::testing::Values("v1", "v2"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
