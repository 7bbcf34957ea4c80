// The link to the local assistant service: its requests and answers, the request buffer, and
// a real connection on 127.0.0.1 that locks the driver, is pinged and breaks.
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <json/value.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "assistant_service.h"
#include "fiscal_printer/assistant_routine.h"
#include "script_engine_fixture.h"

namespace {

using Rvk10::FiscalPrinter::AssistantRoutine;
using Rvk10::FiscalPrinter::FiscalPrinterHandle;

// Feeds requests to AssistantRoutine and checks both its JSON answers and what they do to the
// driver behind the fixture's handle. Routines built with true are called directly through
// processRequest and isDataReady; those built with false look for a port in RVK10_ASSISTANT_PORT
// and, in the last test, talk to an AssistantService over a socket. Both kinds work on the one
// handle, whose lock the tests read back through isLockDriver. The environment variable and the
// static timings outlive a routine, so the tests set them before building one and reset them
// afterwards.
class AssistantFixture : public ScriptEngineFixture {
protected:
    FiscalPrinterHandle *object() const { return FiscalPrinterHandle::fromRegistered(handle); }

    // A routine of the handle that answers requests without a link of its own.
    Json::Value ask(AssistantRoutine &routine, const std::string &request)
    {
        return AssistantService::parsed(routine.processRequest(request));
    }
};

// Polls for a state that a link changes in its own time: the condition is tested first, then about
// every 10 ms, and false is returned once 10 seconds have passed. A condition that already holds
// returns without sleeping.
template <typename Condition> bool eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}

TEST_F(AssistantFixture, RequestsAndTheirAnswers)
{
    librvk_set_single_setting(handle, LIBRVK_SETTING_ACCESS_PASSWORD, L"30");
    librvk_set_single_setting(handle, LIBRVK_SETTING_USER_PASSWORD, L"1234");
    ASSERT_EQ(librvk_apply_single_settings(handle), 0);
    AssistantRoutine routine(object(), true);
    EXPECT_FALSE(routine.wanted()) << "the handle of the assistant itself has no link";

    Json::Value answer = ask(routine, R"({"Request": "GetProtocolVer"})");
    EXPECT_EQ(answer["ProrocolVer"], "1.0");
    EXPECT_EQ(answer["Result"], 0);
    EXPECT_EQ(answer["ResultDescription"], "Ok");
    // Compared as raw text: what is not JSON answers a JSON null with its line end, while no
    // request at all answers no text.
    EXPECT_EQ(routine.processRequest("{not json"), "null\n");
    EXPECT_EQ(routine.processRequest(""), "");
    const struct {
        const char *request;
        int result;
        const char *description;
    } cases[] = {
        {R"({"Request": "Format"})", 6, "Unknown method"},
        {R"({"Request": {"a": 1}})", 7, "JSON parsing error"},
        {R"({"Request": "LockDevice", "MethodCalls": "block"})", 5,
         "The field \"MethodCalls\" is incorrect, available values are {\"deny\", \"wait\"}"},
        {R"({"Request": "UnlockDevice"})", 4, "Driver is already unlocked"},
        {R"({"Request": "Ping", "Status": "Idle"})", 9, "Unknown state"},
        {R"({"Request": "Ping"})", 9, "Unknown state"},
        {R"({"Request": "GetDeviceStatusVariables"})", 1, "ECR is not available"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request);
        answer = ask(routine, c.request);
        EXPECT_EQ(answer["Result"], c.result);
        EXPECT_EQ(answer["ResultDescription"], c.description);
    }
    EXPECT_EQ(ask(routine, R"({"Request": "Format"})")["Method"], "Format");
    // The LockDevice with the mode "block" must have been refused before it took the lock; a lock
    // left here would make the cases further down start from the wrong state.
    EXPECT_FALSE(object()->isLockDriver());

    // The settings never carry the passwords.
    answer = ask(routine, R"({"Request": "GetDriverSettings"})");
    EXPECT_EQ(answer["Result"], 0);
    // The mask has eight asterisks for "30" and for "1234" alike, so not even the length of a
    // password shows.
    EXPECT_EQ(answer["DriverSettings"]["AccessPassword"], "********");
    EXPECT_EQ(answer["DriverSettings"]["UserPassword"], "********");
    EXPECT_EQ(answer["DriverSettings"]["ScriptsPath"], folder());
    // The scripts' folder holds the process id, which may itself hold the password's digits.
    std::string text = routine.processRequest(R"({"Request": "GetDriverSettings"})");
    // The search goes on from the place of the last replacement, and ends because the inserted
    // "<folder>" does not itself contain the path.
    for (std::size_t at = text.find(folder()); at != std::string::npos; at = text.find(folder(), at))
        text.replace(at, folder().size(), "<folder>");
    EXPECT_EQ(text.find("1234"), std::string::npos) << text;

    setenv("KMV10_STAT_DEBUG", "on", 1);
    answer = ask(routine, R"({"Request": "GetEnvironmentVariables"})");
    unsetenv("KMV10_STAT_DEBUG");
    EXPECT_EQ(answer["EnvironmentVariables"]["KMV10_STAT_DEBUG"], "on");
    EXPECT_TRUE(answer["EnvironmentVariables"].isMember("KMV10_HOME"));
    answer = ask(routine, R"({"Request": "GetDriverStatus"})");
    EXPECT_EQ(answer["Result"], 0);
    EXPECT_EQ(answer["ProcessId"].asUInt64(), static_cast<std::uint64_t>(::getpid()));

    // Locked in "deny" mode the driver refuses its methods; the lock shows in Ping.
    answer = ask(routine, R"({"Request": "LockDevice", "MethodCalls": "deny"})");
    EXPECT_EQ(answer["Result"], 0);
    EXPECT_EQ(answer["DriverSettings"]["UserPassword"], "********");
    EXPECT_TRUE(object()->isLockDriver());
    EXPECT_EQ(librvk_beep(handle), -1);
    EXPECT_EQ(handle.code(), LIBRVK_ERROR_CONNECTION_DISABLED);
    EXPECT_EQ(ask(routine, R"({"Request": "Ping", "Status": "Work"})")["Status"], "Locked");
    EXPECT_EQ(ask(routine, R"({"Request": "UnlockDevice"})")["Result"], 0);
    EXPECT_FALSE(object()->isLockDriver());
    EXPECT_EQ(ask(routine, R"({"Request": "Ping", "Status": "Work"})")["Status"], "Unlocked");
    // Result 10 differs from the 6 of an unknown method, so the request is recognised by name.
    EXPECT_EQ(ask(routine, R"({"Request": "PrintQRCode", "Message": "https://example.invalid/q"})")["Result"], 10);
}

TEST_F(AssistantFixture, RequestsAreCompleteWhenTheirBracesBalance)
{
    AssistantRoutine routine(object(), true);
    EXPECT_FALSE(routine.isDataReady("noise {\"Request\": {\"a\""));
    // Text before the first opening brace is dropped. Two braces are open at this point, so the
    // request waits.
    EXPECT_EQ(routine.requestBuffer(), "{\"Request\": {\"a\"");
    // The two closing braces bring the count from 2 to 0; the buffer still holds the whole request
    // after readiness is reported.
    EXPECT_TRUE(routine.isDataReady(": 1}}"));
    EXPECT_EQ(routine.requestBuffer(), "{\"Request\": {\"a\": 1}}");
    AssistantRoutine other(object(), true);
    EXPECT_FALSE(other.isDataReady("} {\"Request\": 1}"));
    EXPECT_EQ(other.requestBuffer(), "") << "a stray closing brace empties the buffer";
    // A request that never completes is dropped once it grows past the limit.
    AssistantRoutine flooded(object(), true);
    // Each piece adds 1001 bytes and one more open brace, so the 100 pieces make 100100 bytes that
    // do not balance.
    for (int i = 0; i < 100; ++i)
        flooded.isDataReady("{" + std::string(1000, 'x'));
    EXPECT_LT(flooded.requestBuffer().size(), 65536u);
}

TEST_F(AssistantFixture, TheLinkIsOffUnlessItsPortIsSet)
{
    unsetenv("RVK10_ASSISTANT_PORT");
    EXPECT_FALSE(AssistantRoutine(object(), false).wanted());
    setenv("RVK10_ASSISTANT_PORT", "64x", 1);
    // A number followed by a letter is refused as a whole, not read as 64.
    EXPECT_FALSE(AssistantRoutine(object(), false).wanted());
    unsetenv("RVK10_ASSISTANT_PORT");
}

TEST_F(AssistantFixture, TheLinkAnswersOverItsConnectionAndNeverOutlivesIt)
{
    AssistantService service;
    AssistantRoutine::setTimings(10, 300);
    setenv("RVK10_ASSISTANT_PORT", std::to_string(service.port()).c_str(), 1);
    {
        // The block destroys the routine while the service still exists and before the timings are
        // set again. The port is read during construction, so the variable may be unset on the
        // next line.
        AssistantRoutine routine(object(), false);
        unsetenv("RVK10_ASSISTANT_PORT");
        ASSERT_TRUE(routine.wanted());
        ASSERT_TRUE(service.accept());

        // A request in two parts is answered once, after the second.
        service.send("{\"Request\": \"GetPro");
        service.send("tocolVer\"}");
        EXPECT_EQ(service.answer()["ProrocolVer"], "1.0");

        // Locked and pinged, the lock holds; without pings the watchdog releases it.
        service.send(R"({"Request": "LockDevice", "MethodCalls": "wait"})");
        EXPECT_EQ(service.answer()["Result"], 0);
        EXPECT_TRUE(object()->isLockDriver());
        service.send(R"({"Request": "Ping", "Status": "Work"})");
        EXPECT_EQ(service.answer()["Status"], "Locked");
        EXPECT_TRUE(eventually([&] { return !object()->isLockDriver(); })) << "no ping: the watchdog unlocks";

        // A lost connection unlocks the driver too, and the link connects again.
        AssistantRoutine::setTimings(10, 60000);
        // The second timing, now 60000 in place of 300, keeps the watchdog out of the way, so the
        // unlock below comes from the dropped connection.
        service.send(R"({"Request": "LockDevice", "MethodCalls": "deny"})");
        EXPECT_EQ(service.answer()["Result"], 0);
        EXPECT_TRUE(object()->isLockDriver());
        service.dropPeer();
        EXPECT_TRUE(eventually([&] { return !object()->isLockDriver(); }));
        // The second accept takes the new connection of the same routine; its Ping then shows that
        // the lock did not come back with the link.
        ASSERT_TRUE(service.accept());
        service.send(R"({"Request": "Ping", "Status": "Work"})");
        EXPECT_EQ(service.answer()["Status"], "Unlocked");
    }
    AssistantRoutine::setTimings(2000, 5000);
}
