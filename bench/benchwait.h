#pragma once

// How the benchmarks wait on the event loop: the thread sleeps between
// events, as the program's GUI thread does. (processEvents with a time limit
// never waits: a loop of it polls at full speed, and on a machine with few
// cores takes a core from the threads being measured.)

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace bench {

// Runs the event loop until the condition holds; false when `safetyMs` went
// by first. A timer wakes the thread every millisecond for what changes
// without an event of this thread (another thread's write, the pool's end).
inline bool runEventsUntil(const std::function<bool()>& condition, int safetyMs)
{
    QDeadlineTimer deadline(safetyMs);
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(1);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace bench
