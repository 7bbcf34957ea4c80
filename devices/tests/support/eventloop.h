#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFuture>

#include <functional>

// Runs the event loop until the condition holds; the time-out is only a
// safety net against a hang, never what a test measures. The condition is
// checked first, so a condition that already holds runs no events.
inline bool waitUntil(const std::function<bool()>& condition, int safetyMs = 20000)
{
    QDeadlineTimer deadline(safetyMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        // Objects whose deletion was deferred go as they would in the
        // program's event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Runs the event loop until the future has finished.
template <typename T>
bool waitFor(const QFuture<T>& future, int safetyMs = 20000)
{
    return waitUntil([&] { return future.isFinished(); }, safetyMs);
}
