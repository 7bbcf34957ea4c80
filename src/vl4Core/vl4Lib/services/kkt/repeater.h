#pragma once

#include "devices/shared/continuation.h"
#include "exceptions/appexception.h"

#include <QFuture>
#include <QPromise>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// Runs an asynchronous operation again after a pause while it fails with the
// retryable exception type E, up to `attempts` calls in all (the first one
// included; a limit below 1 still makes one call), and hands back one future
// for the whole series.
//
// The first call is queued on the calling thread's event loop (a zero-delay
// timer), never made inside repeat(). Each pause is a single-shot timer
// started on the thread that delivers the failure, so the operation's future
// must finish on a thread that runs an event loop (the callers bind their
// operations' last step to an object of the GUI thread).
//
// The returned future finishes once: with the operation's result; with the
// last E when every allowed call failed with E; at once with any other
// AppException (its own class kept). A call that fails with an exception
// outside the AppException family, or is cancelled, ends the series the same
// way: the future carries that exception, or is cancelled.
namespace Repeater {

template <typename T, typename E>
QFuture<T> repeat(std::function<QFuture<T>()> operation, int attempts, int delayMs)
{
    struct Series
    {
        QPromise<T> promise;
        int count = 0;
        int limit = 1;
        int delay = 0;
        std::function<QFuture<T>()> operation;
        std::function<void()> attempt;
    };
    auto series = std::make_shared<Series>();
    series->limit = attempts;
    series->delay = delayMs;
    series->operation = std::move(operation);
    series->promise.start();
    const std::weak_ptr<Series> weak = series;
    series->attempt = [weak]() {
        const std::shared_ptr<Series> self = weak.lock();
        if (!self)
            return;
        ++self->count;
        QFuture<T> future;
        try {
            future = self->operation();
        } catch (...) {
            self->promise.setException(std::current_exception());
            self->promise.finish();
            self->attempt = nullptr;
            return;
        }
        vl::then(future, [self](QFuture<T> done) {
            const auto finish = [&self] {
                self->promise.finish();
                self->attempt = nullptr; // breaks the cycle of the series
            };
            try {
                if constexpr (std::is_void_v<T>) {
                    done.waitForFinished();
                    if (done.isCanceled()) {
                        self->promise.future().cancel();
                        finish();
                        return;
                    }
                } else {
                    if (done.isCanceled() || done.resultCount() == 0) {
                        done.waitForFinished(); // raises a stored exception
                        self->promise.future().cancel();
                        finish();
                        return;
                    }
                    self->promise.addResult(done.result());
                }
                finish();
            } catch (const E&) {
                if (self->count < self->limit) {
                    QTimer::singleShot(self->delay, [self] {
                        if (self->attempt)
                            self->attempt();
                    });
                    return;
                }
                self->promise.setException(std::current_exception());
                finish();
            } catch (...) {
                self->promise.setException(std::current_exception());
                finish();
            }
        });
    };
    const QFuture<T> result = series->promise.future();
    // The series keeps itself alive through the queued first call.
    QTimer::singleShot(0, [series] {
        if (series->attempt)
            series->attempt();
    });
    return result;
}

} // namespace Repeater
