#pragma once

// How the benchmarks wait on the event loop: the thread sleeps between
// events, as the program's GUI thread does. (processEvents with a time limit
// never waits: a loop of it polls at full speed, and on a machine with few
// cores takes a core from the threads being measured.)

#include <QAbstractEventDispatcher>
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
// limit, and again should it come a little early). The condition is looked
// at whenever the thread is about to sleep and at each tick: a loop of
// processEvents(WaitForMoreEvents) would do with GLib's dispatcher, which
// returns once it has handled an event, but Qt's own (QT_NO_GLIB, or a Qt
// built without GLib) handles the queued events and then sleeps until the
// next one, which after the last answer never comes.
inline bool runEventsUntil(const std::function<bool()>& condition, int safetyMs, Wake wake = Wake::EveryMillisecond)
{
    if (condition())
        return true;
    QDeadlineTimer deadline(safetyMs);
    QEventLoop loop;
    const auto look = [&] {
        if (condition() || deadline.hasExpired())
            loop.quit();
    };
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, look);
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &loop, look);
    tick.start(wake == Wake::EveryMillisecond ? 1 : safetyMs);
    loop.exec();
    return condition();
}

} // namespace bench
