#pragma once
// The protocol core of one register connection: owns the link, connects and
// disconnects, and runs one command at a time within its time budget; the
// framing (version 1 or 2) carries the command and brings back the answer.

#include "io/IoLayer.h"
#include "printerprotocol/BaseCommand.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace spdlog {
class logger;
}

namespace oxdrv {

class PrinterProtocol {
public:
    // The time budget of one operation, in whole milliseconds.
    class TimeoutUtil {
    public:
        explicit TimeoutUtil(std::int64_t budgetMs) : start(std::chrono::steady_clock::now()), budget(budgetMs) {}
        std::int64_t elapsed() const
        {
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        }
        std::int64_t remaining() const { return budget - elapsed(); }
        bool spent() const { return remaining() <= 0; }

        std::chrono::steady_clock::time_point start;
        std::int64_t budget;
    };

    // The context of one command execution, handed to the framing; its
    // destructor writes the per-command log line and statistics.
    class ExecuteUtil {
    public:
        ExecuteUtil(const BaseCommand& command, PrinterProtocol& protocol, BaseResponse& answer, std::int64_t budgetMs);
        ~ExecuteUtil();
        ExecuteUtil(const ExecuteUtil&) = delete;
        ExecuteUtil& operator=(const ExecuteUtil&) = delete;

        const BaseCommand& command;
        PrinterProtocol& protocol;
        BaseResponse& answer;
        TimeoutUtil timeout;
        ByteStream stream;

    private:
        std::vector<std::uint8_t> storage_;
    };

    struct Statistics {
        double averageExecutionTime = 0;
        std::int64_t lastExecutionTime = 0;
        std::uint64_t total = 0;
        std::uint64_t succeeded = 0;
        std::uint64_t failed = 0;
        std::uint64_t averageRounded = 0;
    };

    static constexpr std::int64_t kDefaultTimeout = 15000;

    PrinterProtocol(std::unique_ptr<oxtools::IoLayer> link, std::shared_ptr<spdlog::logger> logger,
                    std::size_t answerCapacity, ExecutionContext::FramingVersion framing);
    PrinterProtocol(const PrinterProtocol&) = delete;
    PrinterProtocol& operator=(const PrinterProtocol&) = delete;
    virtual ~PrinterProtocol();

    bool connect();
    void disconnect();
    void checkIoConnected();
    bool isConnected() const { return connected_; }

    template <class Command>
    typename Command::Fields execute(const Command& command)
    {
        using Fields = typename Command::Fields;
        std::lock_guard lock(mutex);
        Fields answer;
        answer.resultCode = -1;
        answer.commandCode = command.code;
        ExecuteUtil util(command, *this, answer, commandBudget(command.code));
        if (runExchange(command, util)) {
            Fields fresh;
            fresh.resultCode = -1;
            fresh.commandCode = 0xFFFF;
            detail::parseAnswer(command, util.stream, fresh);
            answer = fresh;
        }
        return answer;
    }

    void setTimeout(std::int64_t ms);
    std::int64_t timeout() const { return timeout_; }
    // The budget of a command: its own entry of OXDRV_CMD_TIMEOUTS, else the protocol time-out.
    std::int64_t commandBudget(std::uint16_t code) const;
    const std::unordered_map<std::uint16_t, std::int64_t>& commandTimeouts() const { return commandTimeouts_; }

    ExecutionContext& executionContext() { return context_; }
    oxtools::IoLayer* link() { return link_.get(); }
    std::size_t answerCapacity() const { return answerCapacity_; }
    const std::string& lastWrittenBytes() const { return lastWritten_; }
    const std::string& lastReadBytes() const { return lastRead_; }
    Statistics statistics() const { return stats_; }
    spdlog::logger& logger() { return *logger_; }

    // Reads OXDRV_CMD_TIMEOUTS ("0A:30000,FF45:333444"); an empty table for
    // a value that does not parse.
    static std::unordered_map<std::uint16_t, std::int64_t> commandTimeoutsFromText(const char* value);

    // Byte buffers of a given size for answers: taken from the calling
    // thread's spares when there are any (their contents are left as they
    // are, never zero-filled again), given back for the next protocol object
    // of the thread. A receipt task connects anew each time: its buffers are
    // the former task's.
    static std::vector<std::uint8_t> takeSpareBuffer(std::size_t size);
    static void giveSpareBuffer(std::vector<std::uint8_t>&& buffer);

    // The protocol lock: every command holds it; callers hold it around
    // sequences of commands that must not be interleaved.
    std::recursive_mutex mutex;

protected:
    virtual bool doConnect() = 0;
    virtual void doAfterConnectRoutine();
    virtual void doDisconnect();
    // 0: a complete answer body lies in util.stream; 51: the command's own
    // argument check refused it; -1: the exchange failed.
    virtual int exchange(const BaseCommand& command, ExecuteUtil& util) = 0;

    std::unique_ptr<oxtools::IoLayer> link_;
    ExecutionContext context_;
    std::shared_ptr<spdlog::logger> logger_;

private:
    friend class ExecuteUtil;
    // Runs the exchange of one command; true when the answer is to be parsed.
    bool runExchange(const BaseCommand& command, ExecuteUtil& util);
    void takeLinkLogs();
    void logCommand(const ExecuteUtil& util);
    // Answer buffers of the answer capacity, kept for the next command
    // instead of being allocated and zero-filled for each one.
    std::vector<std::uint8_t> takeBuffer();
    void giveBack(std::vector<std::uint8_t>&& buffer);

    // Written under the protocol lock; read without it by the auto-reconnect step
    // (HaldenFiscalPrinter::nativePrinter), which another thread's command may run beside.
    std::atomic<bool> connected_{false};
    std::string lastWritten_;
    std::string lastRead_;
    Statistics stats_;
    std::size_t answerCapacity_;
    std::int64_t timeout_ = kDefaultTimeout;
    std::unordered_map<std::uint16_t, std::int64_t> commandTimeouts_;
    std::vector<std::vector<std::uint8_t>> spareBuffers_;
};

} // namespace oxdrv
