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

// What wakes a waiting thread besides its own events: a timer every
// millisecond, for what changes without an event of this thread (another
// thread's write, the pool's end); or nothing, for a condition that only
// events of this thread change (an answer's continuation, queued to this
// thread), where a 1 ms tick on a sale that waits a sync or two would cost as
// much as the thread's own work for it.
enum class Wake { EveryMillisecond, OnEventsOnly };

// Runs the event loop until the condition holds; false when `safetyMs` went
// by first (a thread woken by its events only still gets a timer at that
// limit, and again should it come a little early).
inline bool runEventsUntil(const std::function<bool()>& condition, int safetyMs, Wake wake = Wake::EveryMillisecond)
{
    QDeadlineTimer deadline(safetyMs);
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(wake == Wake::EveryMillisecond ? 1 : safetyMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace bench
