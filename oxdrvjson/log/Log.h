#pragma once
// Named loggers of the driver library: one shared sink for every logger,
// settings from the OXDRV_ environment variables, the flags word that turns
// data dumps and function loggers on and off.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace spdlog {
class logger;
namespace sinks {
class sink;
}
} // namespace spdlog

namespace oxtools {

// spdlog level numbers, handed unchanged to host callbacks.
enum LogLevel : int { Trace = 0, Debug = 1, Info = 2, Warn = 3, Error = 4, Critical = 5, Off = 6 };

// Bits of the flags word (OXDRV_LOG_FLAGS).
enum LogFlag : std::uint64_t {
    LogDump = 1,           // transports write their data dump lines
    LogNoMerge = 2,        // serial and TCP transports write every transfer on a line of its own
    LogProtocolDebug = 4,  // protocol debug lines and the per-command line
    LogCommandStats = 8,   // command statistics
    LogFunctions = 16,     // loggers of stand-alone functions log at debug
};

struct LogSettings {
    bool debugConsole = false;
    bool nullLog = false;
    std::uint64_t fileCount = 2;
    std::uint64_t partSize = 10485760;
    std::string logPath = "oxdrv.log";
};

// A host callback receives every line of every logger instead of the file,
// on the thread that logs it and with no lock of the library held: it may call
// the library again, and it may run on several threads at once.
using LogCallback = void (*)(void* user, int level, const char* text, std::size_t length);

// Installs the host callback. Only effective before the first getLog() of the
// process (the sink is made once); returns whether it was taken.
bool setLogCallback(LogCallback callback, void* user);

std::shared_ptr<spdlog::logger> getLog(const std::string& name);
// Whether a line at the level would reach any sink of the logger: lines that
// no sink keeps (the log path /dev/null) need not be formatted at all.
bool logWanted(const spdlog::logger& logger, int level);
std::uint64_t LOG_FLAGS();
std::uint64_t getLogFlags();
LogSettings envLogSettings();
void createTopSink();
void logInit(std::shared_ptr<spdlog::sinks::sink> top);
std::shared_ptr<spdlog::sinks::sink> createConsoleLogSink();

// Sets a function logger's level: debug when the flags word has LogFunctions,
// off otherwise.
void setFunctionLogLevel(spdlog::logger& logger);

// The environment's unsigned number rules shared by the OXDRV_ settings:
// leading blanks skipped, digits up to the first other character; false when
// there is no number or it does not fit 64 bits.
bool parseUnsigned(const std::string& text, std::uint64_t& value);

} // namespace oxtools
