#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QThread>
#include <QtConcurrent>

#include <exception>
#include <functional>

namespace vl {

// Runs blocking work where a reader of the local store should: on the global
// pool when called on the GUI thread (the future finishes later), at once on
// the calling thread otherwise (a pool thread waiting for it would only
// take a second thread; the future has finished). An exception of the work
// travels in the future.
inline QFuture<void> runHereOrOnPool(std::function<void()> work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        return QtConcurrent::run(std::move(work));
    QPromise<void> promise;
    promise.start();
    try {
        work();
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
    return promise.future();
}

} // namespace vl
