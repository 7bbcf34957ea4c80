// The link to the local assistant service: its requests and answers, the request buffer, and
// a real connection on 127.0.0.1 that locks the driver, is pinged and breaks.
#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <json/value.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "fiscal_printer/assistant_routine.h"
#include "script_engine_fixture.h"
#include "utils/json_utils.h"

namespace {

using Rvk10::FiscalPrinter::AssistantRoutine;
using Rvk10::FiscalPrinter::FiscalPrinterHandle;

Json::Value parsed(const std::string &text)
{
    Json::Value value;
    EXPECT_TRUE(Rvk10::Utils::JsonUtils::parse(text, value)) << text;
    return value;
}

class AssistantFixture : public ScriptEngineFixture {
protected:
    FiscalPrinterHandle *object() const { return FiscalPrinterHandle::fromRegistered(handle); }

    // A routine of the handle that answers requests without a link of its own.
    Json::Value ask(AssistantRoutine &routine, const std::string &request)
    {
        return parsed(routine.processRequest(request));
    }
};

// A listening socket on 127.0.0.1 standing in for the assistant service.
class AssistantService {
public:
    AssistantService()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 1);
        socklen_t size = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size);
        m_port = ntohs(address.sin_port);
    }
    ~AssistantService()
    {
        dropPeer();
        ::close(m_listener);
    }
    int port() const { return m_port; }

    bool accept()
    {
        pollfd ready {m_listener, POLLIN, 0};
        if (::poll(&ready, 1, 10000) != 1)
            return false;
        m_peer = ::accept(m_listener, nullptr, nullptr);
        return m_peer >= 0;
    }
    void send(const std::string &text) { ASSERT_EQ(::send(m_peer, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size())); }
    // One answer: bytes until the braces balance, within the deadline.
    Json::Value answer()
    {
        std::string text;
        int depth = 0;
        bool started = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline && text.size() < 65536) {
            pollfd ready {m_peer, POLLIN, 0};
            if (::poll(&ready, 1, 100) != 1)
                continue;
            char c = 0;
            if (::recv(m_peer, &c, 1, 0) != 1)
                break;
            text += c;
            depth += c == '{' ? 1 : c == '}' ? -1 : 0;
            started = started || c == '{';
            if (started && depth == 0)
                return parsed(text);
        }
        ADD_FAILURE() << "no answer: " << text;
        return Json::Value();
    }
    void dropPeer()
    {
        if (m_peer >= 0)
            ::close(m_peer);
        m_peer = -1;
    }

private:
    int m_listener = -1;
    int m_peer = -1;
    int m_port = 0;
};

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
    EXPECT_FALSE(object()->isLockDriver());

    // The settings never carry the passwords.
    answer = ask(routine, R"({"Request": "GetDriverSettings"})");
    EXPECT_EQ(answer["Result"], 0);
    EXPECT_EQ(answer["DriverSettings"]["AccessPassword"], "********");
    EXPECT_EQ(answer["DriverSettings"]["UserPassword"], "********");
    EXPECT_EQ(answer["DriverSettings"]["ScriptsPath"], folder());
    // The scripts' folder holds the process id, which may itself hold the password's digits.
    std::string text = routine.processRequest(R"({"Request": "GetDriverSettings"})");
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
    EXPECT_EQ(ask(routine, R"({"Request": "PrintQRCode", "Message": "https://example.invalid/q"})")["Result"], 10);
}

TEST_F(AssistantFixture, RequestsAreCompleteWhenTheirBracesBalance)
{
    AssistantRoutine routine(object(), true);
    EXPECT_FALSE(routine.isDataReady("noise {\"Request\": {\"a\""));
    EXPECT_EQ(routine.requestBuffer(), "{\"Request\": {\"a\"");
    EXPECT_TRUE(routine.isDataReady(": 1}}"));
    EXPECT_EQ(routine.requestBuffer(), "{\"Request\": {\"a\": 1}}");
    AssistantRoutine other(object(), true);
    EXPECT_FALSE(other.isDataReady("} {\"Request\": 1}"));
    EXPECT_EQ(other.requestBuffer(), "") << "a stray closing brace empties the buffer";
    // A request that never completes is dropped once it grows past the limit.
    AssistantRoutine flooded(object(), true);
    for (int i = 0; i < 100; ++i)
        flooded.isDataReady("{" + std::string(1000, 'x'));
    EXPECT_LT(flooded.requestBuffer().size(), 65536u);
}

TEST_F(AssistantFixture, TheLinkIsOffUnlessItsPortIsSet)
{
    unsetenv("RVK10_ASSISTANT_PORT");
    EXPECT_FALSE(AssistantRoutine(object(), false).wanted());
    setenv("RVK10_ASSISTANT_PORT", "64x", 1);
    EXPECT_FALSE(AssistantRoutine(object(), false).wanted());
    unsetenv("RVK10_ASSISTANT_PORT");
}

TEST_F(AssistantFixture, TheLinkAnswersOverItsConnectionAndNeverOutlivesIt)
{
    AssistantService service;
    AssistantRoutine::setTimings(10, 300);
    setenv("RVK10_ASSISTANT_PORT", std::to_string(service.port()).c_str(), 1);
    {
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
        service.send(R"({"Request": "LockDevice", "MethodCalls": "deny"})");
        EXPECT_EQ(service.answer()["Result"], 0);
        EXPECT_TRUE(object()->isLockDriver());
        service.dropPeer();
        EXPECT_TRUE(eventually([&] { return !object()->isLockDriver(); }));
        ASSERT_TRUE(service.accept());
        service.send(R"({"Request": "Ping", "Status": "Work"})");
        EXPECT_EQ(service.answer()["Status"], "Unlocked");
    }
    AssistantRoutine::setTimings(2000, 5000);
}
