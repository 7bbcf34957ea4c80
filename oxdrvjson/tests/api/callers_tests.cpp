// kkt_driver::request and kkt_driver::response from several threads at once:
// each thread takes the answer of its own task, of exactly the size that its
// request returned, and no buffer is written beyond that size.
#include "json/kkt_driver.h"
#include "support/Counterparts.h"
#include "support/JsonDriver.h"

#include <gtest/gtest.h>

#include <atomic>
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

} // namespace
