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

// Passes the finished `done` on to `promise`, through `handler` when it was
// cancelled without a failure, as QFuture::onCanceled does.
template <class T, class F>
void settleCanceled(QPromise<T>& promise, QFuture<T> done, F& handler)
{
    try {
        done.waitForFinished(); // rethrows the future's failure
        if (done.isCanceled()) {
            if constexpr (std::is_void_v<T>)
                handler();
            else
                promise.addResult(handler());
        } else if constexpr (!std::is_void_v<T>) {
            promise.addResult(done.result());
        }
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
}

// Drops a future's hold on its continuation once the continuation has run
// (see attach() below). A pointer to the protected member, named through this
// class, is the standard way to reach it.
struct ContinuationCleaner : QFutureInterfaceBase {
    template <class T>
    static void clean(const QFuture<T>& parent)
    {
        QFutureInterfaceBase shared = QFutureInterfaceBase::get(parent);
        (shared.*(&ContinuationCleaner::cleanContinuation))();
    }
};

// The continuation attach() hands to Qt: it ends the future's hold on it and
// calls `reached` once, when Qt runs it, or else when Qt drops it unrun. Qt
// drops it unrun, at once, for a future cancelled without a failure: it
// moves it into the step that cancels the continuation's own future, and
// that step goes when it has done so. The step holds the future until then:
// a future that is dropped without ever ending (no QPromise or task of this
// program does that) stays with its step.
template <class T, class Reached>
class AttachedStep {
public:
    AttachedStep(const QFuture<T>& future, Reached reached) : m_future(future), m_reached(std::move(reached)) { }
    AttachedStep(AttachedStep&& other) noexcept
        : m_future(other.m_future), m_reached(std::move(other.m_reached)), m_live(std::exchange(other.m_live, false))
    {
    }
    AttachedStep(const AttachedStep&) = delete;
    AttachedStep& operator=(const AttachedStep&) = delete;
    AttachedStep& operator=(AttachedStep&&) = delete;
    ~AttachedStep()
    {
        if (m_live)
            end();
    }

    void operator()(const QFuture<T>&) { end(); }

private:
    void end()
    {
        m_live = false;
        ContinuationCleaner::clean(m_future);
        m_reached(m_future);
    }

    QFuture<T> m_future;
    Reached m_reached;
    bool m_live = true;
};

// Calls `reached(future)` once when the future has ended (with a result, a
// failure or cancelled): at once when it has ended already, else on the
// thread that ends it. Qt 6.4 runs a continuation a second time when it is
// attached just after another thread marked the future finished and before
// that thread ran the continuations, and the second run starts a promise the
// first one moved away (a crash): the step here, once run, ends the future's
// hold on it, so that there is no second run.
template <class T, class Reached>
void attach(const QFuture<T>& future, Reached reached)
{
    if (future.isFinished()) {
        reached(future);
        return;
    }
    QFuture<T>(future).then(QtFuture::Launch::Sync, AttachedStep<T, Reached>(future, std::move(reached)));
}

// attach() with `step(future)` run on the thread of `context`: at once where
// the future ends there, else posted to it; not at all once the context is
// gone (the step then goes with what it holds). As with Qt's own posted
// calls, the context must not be destroyed while a future that ends on
// another thread may still post to it: that thread reads the context after
// it found it alive (the application, or an object that only the chain's
// own steps delete, is such a context).
template <class T, class Step>
void attachOn(const QFuture<T>& future, QObject* context, Step step)
{
    attach(future, [guard = QPointer<QObject>(context), step = std::move(step)](QFuture<T> done) mutable {
        QObject* here = guard.data();
        if (!here)
            return;
        if (QThread::currentThread() == here->thread()) {
            step(done);
            return;
        }
        QMetaObject::invokeMethod(
            here, [step = std::move(step), done]() mutable { step(done); }, Qt::QueuedConnection);
    });
}

// Passes what became of the finished `done` on to `promise`: its result, its
// failure, or its cancellation (also of a future that ended without a result).
template <class T>
void passOn(QPromise<T>& promise, QFuture<T> done)
{
    try {
        done.waitForFinished(); // rethrows the future's failure
        if constexpr (std::is_void_v<T>) {
            if (done.isCanceled())
                promise.future().cancel();
        } else {
            if (done.isCanceled() || done.resultCount() == 0)
                promise.future().cancel();
            else
                promise.addResult(done.result());
        }
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
}

// A future of R that `settleInto(promise, done)` finishes once `future` has
// ended, on the thread of `context` (none: on the thread that ends it, or at
// once where it has ended).
template <class R, class T, class Settle>
QFuture<R> chained(const QFuture<T>& future, QObject* context, Settle settleInto)
{
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    QFuture<R> result = promise->future();
    auto step = [promise, settleInto = std::move(settleInto)](QFuture<T> done) mutable { settleInto(*promise, done); };
    if (context)
        attachOn(future, context, std::move(step));
    else
        attach(future, std::move(step));
    return result;
}

} // namespace detail

// Calls `handler(future)` once on the thread of `context` after `future` has
// finished, always from the event loop, through a watcher that is the
// context's child: nothing is called once the context is gone, and the
// handler goes with the watcher (the objects of the local sync go while the
// pool still reads or writes for them). Callable from any thread.
template <class T, class Handler>
void onFinished(const QFuture<T>& future, QObject* context, Handler handler)
{
    auto start = [future, context, handler = std::move(handler)]() mutable {
        auto* watcher = new QFutureWatcher<T>(context);
        // A watcher set on a future that finishes meanwhile may report the
        // end twice (Qt 6.4): the handler runs for the first report only.
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
            [watcher, handler = std::move(handler), done = false]() mutable {
                if (std::exchange(done, true))
                    return;
                watcher->deleteLater();
                handler(watcher->future());
            });
        watcher->setFuture(future);
    };
    if (QThread::currentThread() == context->thread())
        start();
    else
        QMetaObject::invokeMethod(context, std::move(start), Qt::QueuedConnection);
}

// QFuture::then(context, fn), safe to attach while another thread ends the
// future (see detail::attach): `fn` runs once on the thread of `context`
// after `future` has ended (at once where it ends there, as with Qt), and the
// returned future carries what it returns or throws. When `context` is
// destroyed first, `fn` never runs and the returned future is cancelled
// (on its own thread and not while another thread may end the future: see
// detail::attachOn).
// A null context: as then(future, fn) below.
template <class T, class F>
auto then(const QFuture<T>& future, QObject* context, F fn) -> QFuture<typename detail::ContinuationResult<T, F>::type>
{
    using R = typename detail::ContinuationResult<T, F>::type;
    return detail::chained<R>(future, context,
        [fn = std::move(fn)](QPromise<R>& promise, QFuture<T> done) mutable { detail::settle(promise, done, fn); });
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

// QFuture::then(fn) without a context, safe in the same way: `fn` runs on
// the thread that ends the future, or at once where it has ended.
template <class T, class F>
auto then(const QFuture<T>& future, F fn) -> QFuture<typename detail::ContinuationResult<T, F>::type>
{
    return then(future, nullptr, std::move(fn));
}

// QFuture::onFailed(handler) without a context, attached as then(fn) is.
template <class T, class F>
QFuture<T> onFailed(const QFuture<T>& future, F handler)
{
    return then(future,
        [handler = std::move(handler)](QFuture<T> done) mutable -> T { return detail::valueOrHandled(done, handler); });
}

// QFuture<QFuture<T>>::unwrap(), attached as then() is: Qt's own unwrap hangs
// its steps on the outer and the inner future with Qt's continuations, and so
// meets the same second run when either ends on another thread as it is
// attached. The returned future ends as the inner future does (its result,
// its failure or its cancellation), or with the outer future's failure or
// cancellation.
template <class T>
QFuture<T> unwrap(const QFuture<QFuture<T>>& outer)
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> result = promise->future();
    detail::attach(outer, [promise](QFuture<QFuture<T>> done) {
        QFuture<T> inner;
        try {
            done.waitForFinished(); // rethrows the outer future's failure
            if (done.isCanceled() || done.resultCount() == 0) {
                promise->future().cancel();
                promise->finish();
                return;
            }
            inner = done.result();
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        detail::attach(inner, [promise](QFuture<T> ended) { detail::passOn(*promise, ended); });
    });
    return result;
}

// QFuture::onCanceled(context, handler) and onCanceled(handler), attached as
// then() is: the handler runs when the future was cancelled without a
// failure, and its result stands for the future's; a result or a failure
// goes on unchanged.
template <class T, class F>
QFuture<T> onCanceled(const QFuture<T>& future, QObject* context, F handler)
{
    return detail::chained<T>(
        future, context, [handler = std::move(handler)](QPromise<T>& promise, QFuture<T> done) mutable {
            detail::settleCanceled(promise, done, handler);
        });
}

template <class T, class F>
QFuture<T> onCanceled(const QFuture<T>& future, F handler)
{
    return onCanceled(future, nullptr, std::move(handler));
}

} // namespace vl
