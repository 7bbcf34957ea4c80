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

// The same for a condition that only events of this thread change (an
// answer's continuation, queued to this thread): the thread sleeps until the
// next event, and no timer wakes it meanwhile (a 1 ms tick, on a sale that
// waits a sync or two, would cost as much as the thread's own work for it).
// A timer every `safetyMs` ends a wait no event ends (again, should it come
// a little before the deadline).
inline bool runEventsUntilEvent(const std::function<bool()>& condition, int safetyMs)
{
    QDeadlineTimer deadline(safetyMs);
    QTimer safety;
    safety.setTimerType(Qt::PreciseTimer);
    safety.start(safetyMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace bench
