// The JSON interface when file descriptors run out: the program lowers its own
// soft limit (RLIMIT_NOFILE) and takes every descriptor but k, for k = 0, 1,
// 2, ..., then configures the driver for the register emulator and sells. A
// task that finds no descriptor answers a failure in JSON, nothing crashes,
// and once the descriptors are free again the next sale goes through.
#include "support/Counterparts.h"
#include "support/JsonDriver.h"

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using oxtest::Emulator;

// Takes every descriptor below the limit but `free`; gives them back when it ends.
class Scarcity {
public:
    explicit Scarcity(int free)
    {
        for (int fd = open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0; fd = open("/dev/null", O_RDONLY | O_CLOEXEC))
            taken_.push_back(fd);
        for (int i = 0; i < free && !taken_.empty(); ++i) {
            close(taken_.back());
            taken_.pop_back();
        }
    }
    ~Scarcity()
    {
        for (int fd : taken_)
            close(fd);
    }
    Scarcity(const Scarcity&) = delete;
    Scarcity& operator=(const Scarcity&) = delete;

private:
    std::vector<int> taken_;
};

const char* const kSale =
    R"({"type":"sell","password":1,"taxationType":"osn","items":[{"type":"position","name":"Борщ","price":150.5,"quantity":1,"paymentObject":"commodity","paymentMethod":"fullPayment","tax":{"type":"vat20"}}],"payments":[{"type":"cash","sum":150.5}],"total":150.5})";

bool failedAnswer(const std::string& answer)
{
    return answer.find("\"status\":\"failed\"") != std::string::npos;
}

TEST(JsonDescriptorScarcity, TasksWithoutDescriptorsFailInJsonAndTheNextSaleGoesThrough)
{
#if defined(__SANITIZE_ADDRESS__)
    // UBSan checks a dynamic type by reading the object through a pipe of its own: with no
    // descriptor left every such check fails, on valid objects too.
    GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own";
#endif
    Emulator emulator("tcp");
    const std::string configure = R"({"type":"configure","uri":")" + emulator.uri("v2") + R"("})";
    ASSERT_FALSE(failedAnswer(oxtest::runTask(configure)));
    ASSERT_FALSE(failedAnswer(oxtest::runTask(R"({"type":"openShift","password":1})")));

    struct rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlim_t original = limit.rlim_cur;
    limit.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    int failed = 0;
    for (int k = 0; k <= 8; ++k) {
        std::vector<std::string> answers;
        {
            Scarcity scarcity(k);
            answers.push_back(oxtest::runTask(configure));
            answers.push_back(oxtest::runTask(kSale));
        }
        for (const std::string& answer : answers) {
            boost::system::error_code error;
            boost::json::parse(answer, error);
            EXPECT_FALSE(error) << k << " free descriptors: not JSON: " << answer;
            failed += failedAnswer(answer) ? 1 : 0;
        }
        // Descriptors again: configured anew (a configure that failed kept the old URI), the sale goes through.
        EXPECT_FALSE(failedAnswer(oxtest::runTask(configure))) << k << " free descriptors";
        const std::string sale = oxtest::runTask(kSale);
        EXPECT_FALSE(failedAnswer(sale)) << k << " free descriptors: the next sale: " << sale;
        std::fprintf(stderr, "%d free descriptors: %s | %s\n", k, answers[0].c_str(), answers[1].c_str());
    }
    limit.rlim_cur = original;
    setrlimit(RLIMIT_NOFILE, &limit);
    EXPECT_GT(failed, 0) << "no task found itself without descriptors";
}

} // namespace
