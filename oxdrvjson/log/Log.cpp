#include "log/Log.h"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <sys/utsname.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace oxtools {
namespace {

const char* const kPattern = "[%Y-%m-%d %H:%M:%S.%e] [%t] [%n] %^[%L] %v%$";

struct HostCallback {
    LogCallback callback = nullptr;
    void* user = nullptr;
};

struct TopState {
    std::mutex mutex;
    HostCallback host;
    bool made = false;
    bool fallback = false;
    std::shared_ptr<spdlog::sinks::sink> top;
};

TopState& state()
{
    static TopState s;
    return s;
}

// Lines go to the host's function, formatted with the library's pattern. No
// lock of the library is held while the host's function runs, so that it may
// call the library again, on this thread or another one.
class CallbackSink final : public spdlog::sinks::sink {
public:
    explicit CallbackSink(HostCallback host) : host_(host), formatter_(std::make_unique<spdlog::pattern_formatter>()) {}

    void log(const spdlog::details::log_msg& msg) override
    {
        spdlog::memory_buf_t formatted;
        {
            std::lock_guard lock(mutex_);
            formatter_->format(msg, formatted);
        }
        std::size_t size = formatted.size();
        while (size > 0 && (formatted[size - 1] == '\n' || formatted[size - 1] == '\r'))
            --size;
        host_.callback(host_.user, static_cast<int>(msg.level), formatted.data(), size);
    }
    void flush() override {}
    void set_pattern(const std::string& pattern) override
    {
        set_formatter(std::make_unique<spdlog::pattern_formatter>(pattern));
    }
    void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override
    {
        std::lock_guard lock(mutex_);
        formatter_ = std::move(formatter);
    }

private:
    HostCallback host_;
    std::mutex mutex_;
    std::unique_ptr<spdlog::formatter> formatter_;
};

// The sink of every logger: hands each line to the one sink chosen at start
// (itself thread-safe, so no lock is held here), after the start banner,
// which the first line of the process writes. The banner is not written when
// the sink is made: that happens inside the first getLog(), often within a
// static initialisation that a host callback calling the library again would
// enter a second time.
class TopSink final : public spdlog::sinks::sink {
public:
    explicit TopSink(std::shared_ptr<spdlog::sinks::sink> inner) : inner_(std::move(inner)) {}

    void log(const spdlog::details::log_msg& msg) override
    {
        if (!announced_.exchange(true))
            logInit(state().top);
        if (inner_->should_log(msg.level))
            inner_->log(msg);
    }
    void flush() override { inner_->flush(); }
    void set_pattern(const std::string& pattern) override { inner_->set_pattern(pattern); }
    void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override
    {
        inner_->set_formatter(std::move(formatter));
    }

private:
    std::shared_ptr<spdlog::sinks::sink> inner_;
    std::atomic<bool> announced_{false};
};

std::shared_ptr<spdlog::sinks::sink> topSink()
{
    static std::once_flag once;
    std::call_once(once, [] { createTopSink(); });
    return state().top;
}

std::string paddedName(const std::string& name)
{
    std::string result = name;
    if (result.size() > 32)
        result = result.substr(0, 31) + "\xE2\x80\xA6";
    // Width counts characters: the ellipsis is one character of three bytes.
    std::size_t chars = 0;
    for (unsigned char c : result)
        if ((c & 0xC0) != 0x80)
            ++chars;
    if (chars < 32)
        result.append(32 - chars, ' ');
    return result;
}

} // namespace

bool parseUnsigned(const std::string& text, std::uint64_t& value)
{
    try {
        std::size_t used = 0;
        value = std::stoull(text, &used, 10);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool setLogCallback(LogCallback callback, void* user)
{
    TopState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.made)
        return false;
    s.host = {callback, user};
    return true;
}

LogSettings envLogSettings()
{
    LogSettings s;
    s.debugConsole = std::getenv("OXDRV_DEBUG_CONSOLE") != nullptr;
    if (const char* v = std::getenv("OXDRV_LOG_FILE_COUNT")) {
        std::uint64_t n = 0;
        if (parseUnsigned(v, n))
            s.fileCount = n;
    }
    if (const char* v = std::getenv("OXDRV_LOG_PART_SIZE")) {
        std::uint64_t n = 0;
        if (parseUnsigned(v, n))
            s.partSize = n;
    }
    if (const char* v = std::getenv("OXDRV_LOG_PATH"))
        s.logPath = v;
    s.nullLog = s.logPath == "/dev/null" || s.logPath == "NUL";
    return s;
}

std::shared_ptr<spdlog::sinks::sink> createConsoleLogSink()
{
    return std::make_shared<spdlog::sinks::ansicolor_stderr_sink_mt>(spdlog::color_mode::automatic);
}

void createTopSink()
{
    TopState& s = state();
    std::lock_guard lock(s.mutex);
    const LogSettings settings = envLogSettings();
    std::shared_ptr<spdlog::sinks::sink> inner;
    if (s.host.callback) {
        inner = std::make_shared<CallbackSink>(s.host);
    } else if (settings.debugConsole) {
        inner = createConsoleLogSink();
    } else if (!settings.nullLog) {
        try {
            if (settings.partSize == 0 && settings.fileCount == 1)
                inner = std::make_shared<spdlog::sinks::basic_file_sink_mt>(settings.logPath);
            else
                inner = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
                    settings.logPath, static_cast<std::size_t>(settings.partSize), static_cast<std::size_t>(settings.fileCount));
        } catch (const std::exception&) {
            s.fallback = true;
            inner = createConsoleLogSink();
        }
    } else {
        inner = std::make_shared<spdlog::sinks::null_sink_mt>();
    }
    inner->set_pattern(kPattern);
    s.top = std::make_shared<TopSink>(inner);
    if (!s.host.callback && !settings.debugConsole && settings.nullLog)
        s.top->set_level(spdlog::level::off);
    s.made = true;
}

void logInit(std::shared_ptr<spdlog::sinks::sink> top)
{
    spdlog::set_pattern(kPattern);
    auto banner = std::make_shared<spdlog::logger>(paddedName("oxdrv"), top);
    banner->set_pattern(kPattern);
    banner->set_level(spdlog::level::info);
    banner->info(std::string(100, '-'));
    banner->info("oxdrv log start!");
    if (state().fallback)
        banner->warn("driver was unable to open log file path. fallback to console sink");
    struct utsname names {};
    if (uname(&names) == 0) {
        banner->info("OS: {} {}", names.sysname, names.release);
        banner->info("ARCH: {}", names.machine);
    }
}

std::shared_ptr<spdlog::logger> getLog(const std::string& name)
{
    auto top = topSink();
    const std::string padded = paddedName(name);
    if (auto known = spdlog::get(padded))
        return known;
    return std::make_shared<spdlog::logger>(padded, top);
}

bool logWanted(const spdlog::logger& logger, int level)
{
    const auto l = static_cast<spdlog::level::level_enum>(level);
    if (!logger.should_log(l))
        return false;
    for (const auto& sink : logger.sinks())
        if (sink->should_log(l))
            return true;
    return false;
}

std::uint64_t getLogFlags()
{
    static const char* const value = std::getenv("OXDRV_LOG_FLAGS");
    if (!value)
        return ~std::uint64_t{0};
    std::uint64_t flags = 0;
    if (!parseUnsigned(value, flags)) {
        getLog("getLogFlags")->error("invalid OXDRV_LOG_FLAGS value, only numbers allowed");
        return ~std::uint64_t{0};
    }
    return flags;
}

std::uint64_t LOG_FLAGS()
{
    static const std::uint64_t flags = getLogFlags();
    return flags;
}

void setFunctionLogLevel(spdlog::logger& logger)
{
    logger.set_level((LOG_FLAGS() & LogFunctions) ? spdlog::level::debug : spdlog::level::off);
}

} // namespace oxtools
