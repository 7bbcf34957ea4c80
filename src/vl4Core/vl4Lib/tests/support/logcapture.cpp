/*
 * Gathers log messages through a process-wide hook into one list under a mutex, so threads may log
 * while a test reads. The list and the saved hook belong to the file, not to an instance, so
 * captures share them.
 */
#include "logcapture.h"

#include "utils/logmessage.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex mutex;
QList<LogCapture::Line> captured;
LogMessageHook previousHook = nullptr;

void captureHook(const QString& message, const char* file, const char* function, int line, int level)
{
    QMutexLocker lock(&mutex);
    captured.append({message, QString::fromUtf8(file), QString::fromUtf8(function), line, level});
}

} // namespace

LogCapture::LogCapture()
{
    clear();
    previousHook = logMessageHook.exchange(&captureHook);
}

LogCapture::~LogCapture()
{
    logMessageHook.store(previousHook);
}

QList<LogCapture::Line> LogCapture::lines() const
{
    QMutexLocker lock(&mutex);
    return captured;
}

QStringList LogCapture::messages() const
{
    // lines() hands over a copy and drops the lock, so logging during the loop cannot deadlock.
    QStringList result;
    for (const Line& line : lines())
        result << line.message;
    return result;
}

QStringList LogCapture::matching(const QString& text) const
{
    return messages().filter(text);
}

void LogCapture::clear()
{
    QMutexLocker lock(&mutex);
    captured.clear();
}
