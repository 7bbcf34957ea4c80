#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThread>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace vl {

namespace detail {

// What a continuation of a QFuture<T> is handed: the future itself when it
// takes one, else its result (nothing for a future without one).
template <class T, class F>
constexpr bool takesFuture = std::is_invocable_v<F&, QFuture<T>>;

template <class T, class F, bool = takesFuture<T, F>, bool = std::is_void_v<T>>
struct ContinuationResult;
template <class T, class F, bool Void>
struct ContinuationResult<T, F, true, Void> {
    using type = std::invoke_result_t<F&, QFuture<T>>;
};
template <class T, class F>
struct ContinuationResult<T, F, false, true> {
    using type = std::invoke_result_t<F&>;
};
template <class T, class F>
struct ContinuationResult<T, F, false, false> {
    using type = std::invoke_result_t<F&, T>;
};

// Runs `fn` on the finished `done` into `promise`, as QFuture::then does: a
// cancelled future cancels the promise without running `fn`; a failed one
// passes its failure on, unless `fn` takes the future (and sees it).
template <class T, class R, class F>
void settle(QPromise<R>& promise, QFuture<T> done, F& fn)
{
    try {
        if (done.isCanceled()) {
            try {
                done.waitForFinished(); // rethrows the future's failure
                promise.future().cancel();
                promise.finish();
                return;
            } catch (...) {
                if constexpr (!takesFuture<T, F>)
                    throw;
            }
        }
        if constexpr (std::is_void_v<R>) {
            if constexpr (takesFuture<T, F>)
                fn(done);
            else if constexpr (std::is_void_v<T>)
                fn();
            else
                fn(done.result());
        } else {
            if constexpr (takesFuture<T, F>)
                promise.addResult(fn(done));
            else if constexpr (std::is_void_v<T>)
                promise.addResult(fn());
            else
                promise.addResult(fn(done.result()));
        }
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
}

// The exception type a failure handler takes (void: it takes none).
template <class F>
struct HandlerArgument : HandlerArgument<decltype(&F::operator())> {
};
template <class C, class R>
struct HandlerArgument<R (C::*)() const> {
    using type = void;
};
template <class C, class R>
struct HandlerArgument<R (C::*)()> {
    using type = void;
};
template <class C, class R, class A>
struct HandlerArgument<R (C::*)(A) const> {
    using type = std::decay_t<A>;
};
template <class C, class R, class A>
struct HandlerArgument<R (C::*)(A)> {
    using type = std::decay_t<A>;
};

// The result of the finished `done`, or what `handler` makes of its failure
// when it takes that exception (any, for a handler without argument); a
// failure it does not take is thrown on.
template <class T, class F>
T valueOrHandled(QFuture<T>& done, F& handler)
{
    using Argument = typename HandlerArgument<F>::type;
    try {
        done.waitForFinished(); // rethrows the future's failure
        if constexpr (!std::is_void_v<T>)
            return done.result();
    } catch (...) {
        if constexpr (std::is_void_v<Argument>) {
            return handler();
        } else {
            try {
                throw;
            } catch (const Argument& error) {
                return handler(error);
            }
        }
    }
}

// Drops a future's hold on its continuation once the continuation has run
// (see then() below). A pointer to the protected member, named through this
// class, is the standard way to reach it.
struct ContinuationCleaner : QFutureInterfaceBase {
    template <class T>
    static void clean(const QFuture<T>& parent)
    {
        QFutureInterfaceBase shared = QFutureInterfaceBase::get(parent);
        (shared.*(&ContinuationCleaner::cleanContinuation))();
    }
};

} // namespace detail

// QFuture::then(context, fn) as it is meant to work: `fn` runs once on the
// thread of `context` after `future` has finished (at once when the caller is
// on that thread and the future has finished already), and the returned
// future carries what it returns or throws. When `context` is destroyed first,
// `fn` never runs and the returned future is cancelled.
//
// Qt 6.4's own then() must not be attached to a future that another thread
// may be finishing at that moment: a continuation attached just after that
// thread marked the future finished, and before it ran the continuations, is
// run twice, the second time with the state the first run moved away (a
// crash in QPromise::start). A watcher learns of the end under the future's
// own lock, once.
template <class T, class F>
auto then(const QFuture<T>& future, QObject* context, F fn) -> QFuture<typename detail::ContinuationResult<T, F>::type>
{
    using R = typename detail::ContinuationResult<T, F>::type;
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    QFuture<R> result = promise->future();
    if (QThread::currentThread() == context->thread() && future.isFinished()) {
        detail::settle(*promise, future, fn);
        return result;
    }
    // The watcher lives on the context's thread as its child: it goes with
    // the context, and the unfinished promise then cancels its future.
    auto watch = [future, context, promise, fn = std::move(fn)]() mutable {
        auto* watcher = new QFutureWatcher<T>(context);
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                         [watcher, promise, fn = std::move(fn)]() mutable {
                             detail::settle(*promise, watcher->future(), fn);
                             watcher->deleteLater();
                         });
        watcher->setFuture(future);
    };
    if (QThread::currentThread() == context->thread())
        watch();
    else
        QMetaObject::invokeMethod(context, std::move(watch), Qt::QueuedConnection);
    return result;
}

// QFuture::onFailed(context, handler) in the same way as then() above: the
// handler runs on the context's thread when the future failed with an
// exception it takes (any, for a handler without argument), and its result
// stands for the future's; a result, a cancellation or a failure it does not
// take goes on unchanged.
template <class T, class F>
QFuture<T> onFailed(const QFuture<T>& future, QObject* context, F handler)
{
    return then(future, context,
                [handler = std::move(handler)](QFuture<T> done) mutable -> T { return detail::valueOrHandled(done, handler); });
}

// QFuture::then(fn) without a context (`fn` runs on the thread that finishes
// the future, or at once where it has finished), safe to attach while
// another thread finishes the future: the continuation, once run, ends the
// future's hold on it, so that Qt 6.4 cannot run it a second time (see
// above). A continuation of a future cancelled without a failure is not run
// (as with QFuture::then), and that case stays as Qt 6.4 has it.
template <class T, class F>
auto then(const QFuture<T>& future, F fn) -> QFuture<typename detail::ContinuationResult<T, F>::type>
{
    using R = typename detail::ContinuationResult<T, F>::type;
    return QFuture<T>(future).then(QtFuture::Launch::Sync, [fn = std::move(fn)](QFuture<T> done) mutable -> R {
        detail::ContinuationCleaner::clean(done);
        if constexpr (detail::takesFuture<T, F>) {
            return fn(done);
        } else {
            done.waitForFinished(); // rethrows the future's failure
            if constexpr (std::is_void_v<T>)
                return fn();
            else
                return fn(done.result());
        }
    });
}

// QFuture::onFailed(handler) without a context, attached as then(fn) is.
template <class T, class F>
QFuture<T> onFailed(const QFuture<T>& future, F handler)
{
    return then(future,
                [handler = std::move(handler)](QFuture<T> done) mutable -> T { return detail::valueOrHandled(done, handler); });
}

} // namespace vl
