#pragma once

#include <QDebug>
#include <QString>

#include <atomic>

// One call per event: the text, where it was logged (file name without its
// folders, bare function name, line) and a level: 0 debug, 1 info, 2 warning,
// 3 critical.
using LogMessageHook = void (*)(const QString& message, const char* file, const char* function, int line,
                                int level);

// Installed by the log service while it lives; null before and after.
extern std::atomic<LogMessageHook> logMessageHook;

// Whether anything writes a line of `level` (0 debug .. 3 critical): what the
// owner of the hook tells (it installs the check before the hook); with a
// hook and no check, or without a hook (Qt's own output), every level.
using LogLevelCheck = bool (*)(int level);
extern std::atomic<LogLevelCheck> logLevelCheck;
inline bool logWanted(int level)
{
    if (!logMessageHook.load(std::memory_order_relaxed))
        return true;
    const LogLevelCheck check = logLevelCheck.load(std::memory_order_relaxed);
    return !check || check(level);
}

void logMessage(const QString& message, const char* file, const char* function, int line, int level);

// Logs that the enclosing function was called.
class LogCallTracer
{
public:
    LogCallTracer(const char* file, const char* function, int line);

private:
    QByteArray m_file;
    QByteArray m_function;
    int m_line;
};

namespace vl {

// The file name of a __FILE__ path, without its folders.
constexpr const char* fileName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return name;
}

// A text that goes into a log line as it stands, without the quotes and
// escapes of its debug form: for long machine texts on one line (compact
// JSON), whose debug form costs many times the text itself.
struct Verbatim
{
    QString text;
};

inline QDebug operator<<(QDebug debug, const Verbatim& verbatim)
{
    const QDebugStateSaver saver(debug);
    debug.noquote() << verbatim.text;
    return debug;
}

// Builds a log text the way Qt's debug stream writes it with automatic spaces
// off: literal pieces as they stand, QString values quoted and escaped, JSON
// values in their debug form, Verbatim texts as they stand.
template <typename... Parts>
QString logText(const Parts&... parts)
{
    QString text;
    {
        QDebug stream(&text);
        stream.nospace();
        ((stream << parts), ...);
    }
    return text;
}

} // namespace vl

// logMessage with the call site filled in; the text is built only when
// something writes a line of that level.
#define VL_LOG(level, ...)                                                                                             \
    do {                                                                                                               \
        if (::logWanted(level))                                                                                        \
            ::logMessage(::vl::logText(__VA_ARGS__), ::vl::fileName(__FILE__), __func__, __LINE__, (level));           \
    } while (false)
#define VL_LOG_DEBUG(...) VL_LOG(0, __VA_ARGS__)
#define VL_LOG_INFO(...) VL_LOG(1, __VA_ARGS__)
#define VL_LOG_WARNING(...) VL_LOG(2, __VA_ARGS__)
#define VL_LOG_CRITICAL(...) VL_LOG(3, __VA_ARGS__)
// logMessage under a file name of the caller's choice (the services that log
// their source file's name without its extension).
#define VL_LOG_AS(file, level, ...)                                                                                    \
    do {                                                                                                               \
        if (::logWanted(level))                                                                                        \
            ::logMessage(::vl::logText(__VA_ARGS__), (file), __func__, __LINE__, (level));                             \
    } while (false)
#define VL_TRACE_CALL() LogCallTracer vlCallTracer_(::vl::fileName(__FILE__), __func__, __LINE__)
