#pragma once

#include "exceptions/appexception.h"
#include "exceptions/textexception.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <chrono>

// Waits on a pool thread for a future and hands back its value; a future that
// ended cancelled (the client went away) fails like any other request.
//
// No wait lasts for ever: a future that has not finished by the deadline (a
// reply that never comes, work queued behind the very task that waits for
// it), or by the time the application leaves its event loop, fails the
// request with a TimedOut error. The quit waits for the sync tasks, so it
// waits no longer than that either. The deadline is well above the cloud
// requests' own time-out (30 s), so that only a future that will never
// finish meets it.
namespace SyncAwait {

inline constexpr std::chrono::milliseconds Deadline{60000};

// The failure of a wait that did not see its future finish.
class TimedOut : public TextException
{
public:
    explicit TimedOut(std::chrono::milliseconds deadline)
        : TextException(QStringLiteral("Синхронизация не дождалась ответа"),
                        QStringLiteral("Ответ не пришёл за %1 мс").arg(deadline.count()))
    {
    }
    VL_EXCEPTION_PROTOCOL(TimedOut)
};

namespace detail {

// Waits until `future` finishes, the deadline passes or the application
// leaves its event loop; throws TimedOut unless it finished. The thread turns
// an event loop of its own meanwhile (the watcher's news comes through it). A
// thread of the global pool gives its place in the pool up while it waits, so
// that work queued behind it (perhaps the very work it waits for) can start.
template <class T>
void waitFinished(const QFuture<T>& future, std::chrono::milliseconds deadline)
{
    if (future.isFinished())
        return;
    if (QCoreApplication::closingDown())
        throw TimedOut(deadline);
    QEventLoop loop;
    QFutureWatcher<T> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    // The deadline, and the application's end (which may begin while this
    // thread waits), are looked at a few times a second.
    const QDeadlineTimer until(deadline);
    QTimer tick;
    tick.setInterval(std::chrono::milliseconds(std::min<qint64>(250, std::max<qint64>(1, deadline.count()))));
    QObject::connect(&tick, &QTimer::timeout, &loop, [&loop, &until] {
        if (until.hasExpired() || QCoreApplication::closingDown())
            loop.quit();
    });
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    tick.start();
    QThreadPool* pool = QThreadPool::globalInstance();
    const bool poolThread = pool->contains(QThread::currentThread());
    if (poolThread)
        pool->releaseThread();
    if (!future.isFinished())
        loop.exec();
    if (poolThread)
        pool->reserveThread();
    if (!future.isFinished())
        throw TimedOut(deadline);
}

} // namespace detail

template <class T>
T await(QFuture<T> future, std::chrono::milliseconds deadline = Deadline)
{
    detail::waitFinished(future, deadline);
    future.waitForFinished(); // finished: only rethrows the work's own failure
    if (future.isCanceled())
        throw AppException();
    return future.result();
}

inline void await(QFuture<void> future, std::chrono::milliseconds deadline = Deadline)
{
    detail::waitFinished(future, deadline);
    future.waitForFinished(); // finished: only rethrows the work's own failure
    if (future.isCanceled())
        throw AppException();
}

} // namespace SyncAwait
