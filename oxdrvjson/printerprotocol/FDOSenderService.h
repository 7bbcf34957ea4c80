#pragma once
// The EoD service: reads the message the fiscal storage wants to send to the
// fiscal data operator, relays it over TCP to the operator's server, and
// writes the server's answer back into the fiscal storage, on a thread of its
// own, once per period.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace spdlog {
class logger;
}

namespace oxdrv {

class HaldenFiscalPrinter;

struct FDOConfig {
    std::string host = "localhost";
    std::uint16_t port = 8080;
    std::chrono::milliseconds timeout{100};
    bool valid = false;
    std::uint32_t password = 0;
};

class FDOSenderService {
public:
    static constexpr std::size_t kHeaderSize = 30;
    // The longest answer of the operator (header and body) the register's storage takes.
    static constexpr std::size_t kMaxAnswer = 0xFFFF;
    static constexpr std::int64_t kDefaultExchangeTimeout = 30000;

    FDOSenderService(HaldenFiscalPrinter& context, FDOConfig config, std::int64_t periodSeconds);
    ~FDOSenderService();
    FDOSenderService(const FDOSenderService&) = delete;
    FDOSenderService& operator=(const FDOSenderService&) = delete;

    bool enable();
    void stop();
    bool running() const { return running_; }
    FDOConfig deviceConfig();
    int exchange();

    // The configuration is kept under the service's lock: the caller may set or read it while
    // the thread runs, and each exchange works on a copy of it.
    FDOConfig config() const;
    void setConfig(const FDOConfig& config);
    // The period is read by the thread's wait: it is kept under the service's lock, and a start
    // of a running service sets it while the thread runs.
    std::int64_t period() const;
    void setPeriod(std::int64_t seconds) { setPeriod(std::chrono::milliseconds(std::chrono::seconds(seconds))); }
    // The wait between exchanges; tests shorten it below a second.
    void setPeriod(std::chrono::milliseconds period);

private:
    void run();
    // Waits one period; true when a stop ended the wait.
    bool waitPeriod();
    std::vector<std::uint8_t> readPendingData(std::uint32_t password);

    HaldenFiscalPrinter& context_;
    std::atomic<bool> running_{false};
    std::thread thread_;
    FDOConfig config_;
    std::chrono::milliseconds period_;
    std::shared_ptr<spdlog::logger> logger_;
    std::condition_variable wake_;
    mutable std::mutex mutex_;
};

} // namespace oxdrv
