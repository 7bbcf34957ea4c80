// kkt_driver::request and kkt_driver::response from several threads at once:
// each thread takes the answer of its own task, of exactly the size that its
// request returned, and no buffer is written beyond that size.
#include "json/kkt_driver.h"
#include "support/Counterparts.h"
#include "support/JsonDriver.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace oxtest;

namespace {

// One request and its response into a buffer with a guard zone after the
// size that request returned; the answer, or a description of what went wrong.
std::string guardedTask(const std::string& task)
{
    constexpr std::size_t kGuard = 256;
    const int size = kkt_driver::request(task.c_str());
    if (size < 1)
        return "request returned " + std::to_string(size);
    std::vector<char> buffer(static_cast<std::size_t>(size) + kGuard, '\x7f');
    // A caller does other work between the two calls; other threads run meanwhile.
    std::this_thread::yield();
    if (kkt_driver::response(buffer.data()) != 1)
        return "response gave no answer";
    for (std::size_t i = static_cast<std::size_t>(size); i < buffer.size(); ++i)
        if (buffer[i] != '\x7f')
            return "response wrote beyond the size request returned";
    if (buffer[static_cast<std::size_t>(size) - 1] != '\0')
        return "the answer does not end where request said";
    return std::string(buffer.data());
}

TEST(JsonCallers, EachThreadTakesTheAnswerOfItsOwnTask)
{
    Emulator emulator("tcp");
    ASSERT_NE(configureDriver(emulator, "v2").find("completed"), std::string::npos);
    // Answers of different sizes: the empty object, the error answer of a
    // text that is no JSON, and the answer of an unknown type.
    struct Caller {
        std::string task;
        std::string answer;
    };
    const Caller callers[] = {
        {R"({"type":"test"})", "{}"},
        {"no json at all", R"({"code":32775,"message":"system error","status":"failed"})"},
        {R"({"type":"noSuchTask"})", R"({"code":80,"message":"uknown command","status":"failed"})"},
    };
    // The register's tasks run a number of rounds; the others go on as fast
    // as they can until those are done, so that the tasks overlap all the time.
    constexpr int kRounds = 30;
    std::atomic<int> wrong{0};
    std::atomic<int> slowLeft{0};
    std::vector<std::string> firstWrong(std::size(callers));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < std::size(callers); ++t) {
        const bool slow = callers[t].task != "no json at all";
        if (slow)
            ++slowLeft;
        threads.emplace_back([&, t, slow] {
            for (int round = 0; slow ? round < kRounds : slowLeft.load() > 0; ++round) {
                const std::string got = guardedTask(callers[t].task);
                if (got != callers[t].answer) {
                    ++wrong;
                    if (firstWrong[t].empty())
                        firstWrong[t] = got;
                }
            }
            if (slow)
                --slowLeft;
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    for (std::size_t t = 0; t < std::size(callers); ++t)
        EXPECT_EQ(firstWrong[t], "") << callers[t].task;
}

// Two threads each configure a register of their own (two emulators with
// different serial numbers), one after the other, then send their tasks at the
// same time: every task of a thread reaches its own register, with no
// "configure" in between; a thread that configured nothing itself uses the
// register configured last.
TEST(JsonCallers, EachThreadKeepsTheRegisterItConfigured)
{
    const std::string serials[] = {"1111111111111", "2222222222222"};
    Emulator first("tcp", {"--serial", serials[0]});
    Emulator second("tcp", {"--serial", serials[1]});
    const Emulator* emulators[] = {&first, &second};
    const auto serialOf = [](const std::string& answer) {
        const std::string key = R"("serial":")";
        const std::size_t at = answer.find(key);
        return at == std::string::npos ? answer : answer.substr(at + key.size(), 13);
    };

    constexpr int kRounds = 10;
    std::mutex lock;
    std::condition_variable changed;
    int configured = 0;
    std::vector<std::string> configureAnswers(2);
    std::vector<std::vector<std::string>> seen(2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            {
                // The first thread configures first, the second after it.
                std::unique_lock waiting(lock);
                changed.wait(waiting, [&] { return configured == t; });
                configureAnswers[t] = configureDriver(*emulators[t], "v2");
                ++configured;
                changed.notify_all();
                changed.wait(waiting, [&] { return configured == 2; });
            }
            for (int round = 0; round < kRounds; ++round)
                seen[t].push_back(serialOf(guardedTask(R"({"type":"getDeviceInfo","password":1})")));
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        EXPECT_NE(configureAnswers[t].find("completed"), std::string::npos) << configureAnswers[t];
        EXPECT_EQ(seen[t], std::vector<std::string>(kRounds, serials[t]));
    }
    std::string unconfigured;
    std::thread([&] { unconfigured = serialOf(guardedTask(R"({"type":"getDeviceInfo","password":1})")); }).join();
    EXPECT_EQ(unconfigured, serials[1]);
}

TEST(JsonCallers, AnAnswerBelongsToTheThreadThatAskedForIt)
{
    // A thread's kept answer is neither taken nor replaced by another thread.
    const int size = kkt_driver::request("no json at all");
    ASSERT_GT(size, 1);
    std::thread other([] {
        char buffer[8] = {'x'};
        EXPECT_EQ(kkt_driver::response(buffer), 0);
        EXPECT_EQ(buffer[0], 'x');
    });
    other.join();
    std::string buffer(static_cast<std::size_t>(size), '\x7f');
    ASSERT_EQ(kkt_driver::response(buffer.data()), 1);
    EXPECT_EQ(buffer.c_str(), std::string(R"({"code":32775,"message":"system error","status":"failed"})"));
}

// The host's log callback may call the library again, on its own thread or on
// another one that it waits for: every call answers, none waits for a lock
// that the logging call holds.
TEST(JsonCallers, TheLogCallbackMayCallTheLibraryAgain)
{
    Emulator emulator("tcp");
    ASSERT_NE(configureDriver(emulator, "v2").find("completed"), std::string::npos);
    const struct {
        const char* name;
        bool otherThread;
    } cases[] = {{"on the logging thread", false}, {"on another thread", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        static thread_local bool inside = false;
        std::atomic<int> started{0};
        std::mutex lock;
        std::vector<std::string> inner;
        LogCapture::onLine([&](const std::string&) {
            if (inside || started.fetch_add(1) >= 3)
                return;
            inside = true;
            std::string answer;
            const auto call = [&answer] {
                inside = true;
                answer = guardedTask(R"({"type":"test"})");
            };
            if (c.otherThread)
                std::thread(call).join();
            else
                call();
            inside = false;
            std::lock_guard kept(lock);
            inner.push_back(answer);
        });
        // The outer task runs on a thread of its own, so that a call that never
        // returns fails the test instead of stopping it.
        auto outer = std::async(std::launch::async, [] { return guardedTask(R"({"type":"test"})"); });
        if (outer.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "a call inside the log callback did not return";
            std::_Exit(1);
        }
        LogCapture::onLine(nullptr);
        EXPECT_EQ(outer.get(), "{}");
        std::lock_guard kept(lock);
        EXPECT_EQ(inner, std::vector<std::string>(3, "{}"));
    }
}

} // namespace
