#include "devices/shared/continuation.h"
#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPromise>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>

namespace vl {

// Runs `work` on the thread of `context` (at once when the caller is already
// there) and hands back a future that finishes as the work's future does.
// When the context goes away before the work ran, the future carries
// `gone` (an exception of the caller's choice) instead of staying open.
template <typename T, typename Gone>
QFuture<T> onObjectThread(QObject* context, std::function<QFuture<T>()> work, const Gone& gone)
{
    if (QThread::currentThread() == context->thread())
        return work();

    // Finishes the promise with `gone` unless something finished it before.
    struct Relay
    {
        QPromise<T> promise;
        bool finished = false;
        Gone fallback;
        explicit Relay(const Gone& g) : fallback(g) { promise.start(); }
        ~Relay()
        {
            if (!finished) {
                promise.setException(std::make_exception_ptr(fallback));
                promise.finish();
            }
        }
    };
    auto relay = std::make_shared<Relay>(gone);
    const QFuture<T> result = relay->promise.future();
    QMetaObject::invokeMethod(
        context,
        [relay, work = std::move(work)]() {
            vl::then(work(), [relay](QFuture<T> done) {
                relay->finished = true;
                try {
                    if constexpr (std::is_void_v<T>) {
                        done.waitForFinished();
                    } else {
                        done.waitForFinished();
                        if (done.resultCount() > 0)
                            relay->promise.addResult(done.result());
                        else
                            relay->promise.future().cancel();
                    }
                } catch (...) {
                    relay->promise.setException(std::current_exception());
                }
                relay->promise.finish();
            });
        },
        Qt::QueuedConnection);
    return result;
}

} // namespace vl

namespace vl {

// The context of continuations that must run on the GUI thread whatever
// object they serve: the application object, which outlives every service,
// list and pending future (a continuation bound to an object that is gone
// when its future finishes is an error in Qt). Continuations that use their
// object hold it by QPointer and do nothing once it is gone.
inline QObject* guiContext()
{
    return QCoreApplication::instance();
}

} // namespace vl
