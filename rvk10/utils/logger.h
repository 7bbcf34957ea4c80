#pragma once

#include <cstdarg>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "utils/routine.h"

namespace Rvk10 {

namespace Utils::Log {
class LogCategory;
}

// The driver library's logging front end. Categories and appenders come from the property
// file "rvk10_log.properties" in the driver's folder (created with the default content when
// missing, read again whenever it changes); a handle created with an identifier gets copies
// of every category and appender (FiscalPrinter#A writing rvk10-A.log), and a thread linked
// to a handle identifier logs into that handle's copies with the handle's label.
class Logger : public Utils::Threading::Routine {
public:
    enum Level { Debug, Info, Warn, Error };

    static Logger *instance();
    ~Logger() override;

    void start();
    void stop();
    bool isPolling() const;

    void debug(const std::string &category, const wchar_t *format, ...);
    void info(const std::string &category, const wchar_t *format, ...);
    void warn(const std::string &category, const wchar_t *format, ...);
    void error(const std::string &category, const wchar_t *format, ...);
    void log(Level level, const std::string &category, const wchar_t *format, va_list args);
    // Whether a line of that level in that category would be written (callers skip building
    // costly messages, such as byte dumps, when not).
    bool isEnabled(Level level, const std::string &category);
    // A line whose text (UTF-8) build(std::string &) appends to the text it is given: built only
    // for a line that is written, outside the log mutex, straight into the line (no format and no
    // wide text between). A line that finds no memory is dropped; any other fault of build
    // reaches the caller.
    template <class Build>
    void write(Level level, const std::string &category, Build &&build)
    {
        writeBuilt(level, category, &Logger::callBuild<std::remove_reference_t<Build>>,
                   const_cast<void *>(static_cast<const void *>(&build)));
    }

    // Writes the lines the appenders keep for a batch (see Utils::Log::LogBatch): at the end of
    // every C call, on each pass of the poller and at process exit.
    void flush();
    // The end of a batch on the calling thread: the appenders write what they keep, or keep it
    // a while longer where they may (the system log over UDP).
    void endBatch();

    // A hex dump: the title, a space, the bytes as lutHexString gives them and the tail (a
    // printf format of up to two numbers); built only when a line of that level in that
    // category is written.
    void dump(Level level, const std::string &category, std::wstring_view title, const void *data, std::size_t size,
              const char *tailFormat, int first, int second = 0);
    // The same with a title made of a format and a packet's id ("send fiscal (%02X)"): filled
    // only for a line that is written.
    void dumpPacket(Level level, const std::string &category, std::wstring_view titleFormat, int titleId,
                    const void *data, std::size_t size, const char *tailFormat, int first, int second = 0);

    void initNamedObjectLogger(const std::wstring &id);
    // The last handle of the id has gone: the files of its copies are closed, and each opens
    // again at the next line written to it (a later handle of the id, a call still ending).
    void releaseNamedObjectLogger(const std::wstring &id);
    // Whether the log files of a handle with that identifier (the copies of every file
    // appender, rvk10-<id>.log and its rolled-over and compressed copies) can be named.
    bool canNameLogFilesFor(const std::wstring &id);
    void setCurrentLabel(const wchar_t *label);
    void reconfigure();
    void readConfig();
    void thread_routine() override;

    std::wstring configPath() const;
    // The category the calling thread must use for a name (the handle's copy when the thread
    // is linked to a handle identifier).
    Utils::Log::LogCategory &category(const std::string &name);

private:
    Logger();
    // What the calling thread knows, without the log mutex, of whether a line of that level in
    // that category is written: its cached level of the category, good while no level or parent
    // changed since it was cached (a line that comes as the configuration changes is taken as
    // written just before the change or just after it).
    enum class Known { Nothing, Written, Dropped };
    Known knownLevel(Level level, const std::string &name) const;
    // The calling thread's category for a name when a line of that level is written to it, or
    // null (its level cached for knownLevel); under the log mutex.
    Utils::Log::LogCategory *enabledCategory(Level level, const std::string &name);
    template <class Build>
    static void callBuild(void *build, std::string &text)
    {
        (*static_cast<Build *>(build))(text);
    }
    void writeBuilt(Level level, const std::string &category, void (*build)(void *, std::string &), void *context);
    // Hands a message (UTF-8) to the category's appenders with the thread's label; under the
    // log mutex.
    void emit(Level level, Utils::Log::LogCategory &target, const std::string &message);
    // The dump line of dump() and dumpPacket(): the title (a format of titleId when one is
    // given), the bytes and the tail.
    void dumpLine(Level level, const std::string &category, std::wstring_view title, const int *titleId,
                  const void *data, std::size_t size, const char *tailFormat, int first, int second);

    struct Private;
    std::unique_ptr<Private> d;
};

Utils::Log::LogCategory &getCategory(const std::string &name);
std::string defaultConfig();
std::wstring lutHexString(const unsigned char *data, int length);

void log_dmp_info(const std::string &category, std::wstring_view title, const void *data, int size, int total);
void log_dmp_debug(const std::string &category, std::wstring_view title, const void *data, int size, int total);
void log_dmp_warn(const std::string &category, std::wstring_view title, const void *data, int size, int total);
void log_dmp_error(const std::string &category, std::wstring_view title, const void *data, int size, int total);

}
