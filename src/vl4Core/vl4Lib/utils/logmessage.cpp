/*
 * Hands each message to the installed hook or, while that is null, writes it to Qt's own message
 * output with a level tag and the call site.
 */
#include "utils/logmessage.h"

#include <QMessageLogger>

std::atomic<LogMessageHook> logMessageHook{nullptr};
std::atomic<LogLevelCheck> logLevelCheck{nullptr};

namespace {

QDebug streamFor(int level)
{
    // An empty context: the source position is part of the text only.
    QMessageLogger logger(nullptr, 0, nullptr, "default");
    switch (level) {
    case 0: return logger.debug();
    case 1: return logger.info();
    case 2: return logger.warning();
    default: return logger.critical();
    }
}

const char* tagFor(int level)
{
    static const char* const tags[] = {"[DEBUG]", "[INFO]", "[WARNING]", "[CRITICAL]"};
    return tags[level];
}

} // namespace

void logMessage(const QString& message, const char* file, const char* function, int line, int level)
{
    // Loaded once into a local, so the pointer tested is the one called even if another thread
    // clears the hook in between.
    if (LogMessageHook hook = logMessageHook.load()) {
        hook(message, file, function, line, level);
        return;
    }
    // Without a hook, a level outside 0 to 3 is dropped here, before tagFor() would index past its
    // four tags.
    if (level < 0 || level > 3)
        return;
    streamFor(level) << tagFor(level) << (file ? file : "") << line << (function ? function : "") << message;
}

LogCallTracer::LogCallTracer(const char* file, const char* function, int line)
    : m_file(file), m_function(function), m_line(line)
{
    if (LogMessageHook hook = logMessageHook.load()) {
        hook(QStringLiteral("call"), file, function, line, 0);
        return;
    }
    streamFor(0) << "[DEBUG]" << (file ? file : "") << line << (function ? function : "") << "call";
}
