#include "devices/shared/continuation.h"

#include "exceptions/dbexception.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSqlError>
#include <QThreadPool>
#include <QtConcurrent>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// Lets queued work run until the condition holds (a safety net of 30 s).
template <class Condition> bool waitFor(Condition condition)
{
    QDeadlineTimer deadline(30000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

DBException diskError()
{
    return DBException(QSqlError(QStringLiteral("driver"), QStringLiteral("disk I/O error")));
}

} // namespace

// However the future ends and wherever the continuation is attached, it runs
// once, on the context's thread, and the returned future carries its result.
TEST(Continuation, RunsOnceOnTheContextsThreadWithTheResult)
{
    enum class Ends { BeforeAttaching, OnAnotherThreadAfterAttaching };
    const struct {
        Ends ends;
        bool attachOffTheContextThread;
        bool runsAtOnce; // before the caller gets the future back
    } cases[] = {
        {Ends::BeforeAttaching, false, true},
        {Ends::BeforeAttaching, true, false},
        {Ends::OnAnotherThreadAfterAttaching, false, false},
        {Ends::OnAnotherThreadAfterAttaching, true, false},
    };
    QObject context;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ends " << int(c.ends) << ", attached off the context thread "
                                        << c.attachOffTheContextThread);
        QPromise<int> source;
        source.start();
        if (c.ends == Ends::BeforeAttaching) {
            source.addResult(20);
            source.finish();
        }
        std::atomic<int> runs{0};
        QThread* ranOn = nullptr;
        QFuture<int> doubled;
        const auto attach = [&] {
            doubled = vl::then(source.future(), &context, [&](int value) {
                ++runs;
                ranOn = QThread::currentThread();
                return value * 2;
            });
        };
        if (c.attachOffTheContextThread) {
            std::unique_ptr<QThread> thread(QThread::create(attach));
            thread->start();
            thread->wait();
        } else {
            attach();
        }
        EXPECT_EQ(runs.load(), c.runsAtOnce ? 1 : 0);
        if (c.ends == Ends::OnAnotherThreadAfterAttaching) {
            // A thread of its own: waiting on a pool task may run it here.
            std::unique_ptr<QThread> ender(QThread::create([&source] {
                source.addResult(20);
                source.finish();
            }));
            ender->start();
            ender->wait();
        }
        ASSERT_TRUE(waitFor([&] { return doubled.isFinished(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(runs.load(), 1);
        EXPECT_EQ(ranOn, context.thread());
        EXPECT_EQ(doubled.result(), 40);
    }
}

// A continuation that takes the result is skipped for a failed or cancelled
// future, which passes the failure (of its own type) or the cancellation on;
// one that takes the future sees it as it ended. A continuation's own
// failure is the returned future's.
TEST(Continuation, FailuresAndCancellationsGoOn)
{
    QObject context;
    QPromise<int> failed;
    failed.start();
    failed.setException(std::make_exception_ptr(diskError()));
    failed.finish();
    bool ran = false;
    QFuture<int> skipped = vl::then(failed.future(), &context, [&](int value) {
        ran = true;
        return value;
    });
    EXPECT_FALSE(ran);
    EXPECT_THROW(skipped.waitForFinished(), DBException);

    QString seen;
    vl::then(failed.future(), &context, [&](QFuture<int> done) {
        try {
            done.waitForFinished();
        } catch (const DBException& error) {
            seen = error.description();
        }
    }).waitForFinished();
    EXPECT_FALSE(seen.isEmpty());

    QPromise<void> cancelled;
    cancelled.start();
    cancelled.future().cancel();
    cancelled.finish();
    QFuture<void> after = vl::then(cancelled.future(), &context, [&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(after.isFinished());
    EXPECT_TRUE(after.isCanceled());

    QPromise<void> fine;
    fine.start();
    fine.finish();
    QFuture<void> throwing = vl::then(fine.future(), &context, [] { throw diskError(); });
    EXPECT_THROW(throwing.waitForFinished(), DBException);
}

// When the context goes before the future ends, the continuation never runs
// and the returned future is cancelled instead of staying open.
TEST(Continuation, AContextThatIsGoneCancelsTheFuture)
{
    auto context = std::make_unique<QObject>();
    QPromise<int> source;
    source.start();
    bool ran = false;
    QFuture<void> after = vl::then(source.future(), context.get(), [&](int) { ran = true; });
    context.reset();
    source.addResult(1);
    source.finish();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(after.isFinished());
    EXPECT_TRUE(after.isCanceled());
}

// A continuation that returns a future gives a future of that future, as
// QFuture::then does, which vl::unwrap flattens: the result, a failure or a
// cancellation of the inner future, and a failure or cancellation of the
// outer one, reach the unwrapped future.
TEST(Continuation, AFutureOfAFutureUnwraps)
{
    enum class Outcome { Result, Failure, Cancelled };
    const auto inner = [](Outcome outcome) {
        QPromise<int> promise;
        promise.start();
        if (outcome == Outcome::Result)
            promise.addResult(7);
        else if (outcome == Outcome::Failure)
            promise.setException(diskError());
        else
            promise.future().cancel();
        promise.finish();
        return promise.future();
    };
    const struct {
        const char* name;
        std::function<QFuture<QFuture<int>>()> outer;
        Outcome expected;
    } cases[] = {
        {"inner result", [&] { return QtFuture::makeReadyFuture(inner(Outcome::Result)); }, Outcome::Result},
        {"inner failure", [&] { return QtFuture::makeReadyFuture(inner(Outcome::Failure)); }, Outcome::Failure},
        {"inner cancelled", [&] { return QtFuture::makeReadyFuture(inner(Outcome::Cancelled)); }, Outcome::Cancelled},
        {"inner ending on the pool", [] { return QtFuture::makeReadyFuture(QtConcurrent::run([] { return 7; })); },
            Outcome::Result},
        {"outer failure",
            [] { return vl::then(QtFuture::makeReadyFuture(), []() -> QFuture<int> { throw diskError(); }); },
            Outcome::Failure},
        {"outer cancelled",
            [] {
                QPromise<QFuture<int>> promise;
                promise.start();
                promise.future().cancel();
                promise.finish();
                return promise.future();
            },
            Outcome::Cancelled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFuture<int> unwrapped = vl::unwrap(c.outer());
        ASSERT_TRUE(waitFor([&] { return unwrapped.isFinished(); }));
        switch (c.expected) {
        case Outcome::Result:
            ASSERT_FALSE(unwrapped.isCanceled());
            EXPECT_EQ(unwrapped.result(), 7);
            break;
        case Outcome::Failure:
            EXPECT_THROW(unwrapped.waitForFinished(), DBException);
            break;
        case Outcome::Cancelled:
            EXPECT_TRUE(unwrapped.isCanceled());
            EXPECT_NO_THROW(unwrapped.waitForFinished());
            break;
        }
    }
}

// Continuations attached to pool tasks that end at about the same moment
// each run once, with and without a context, also the steps of an unwrapped
// future. (Qt 6.4's own then(), onFailed() and unwrap() run some of them
// twice, and crash in the second run, within a few tens of thousands here.)
TEST(Continuation, ContinuationsOfTasksEndingWhileTheyAreAttachedRunOnce)
{
    constexpr int Rounds = 20;
    constexpr int Tasks = 2000;
    QObject context;
    const struct {
        const char* name;
        std::function<QFuture<void>(QFuture<void>, std::atomic<int>&)> attach;
    } ways[] = {
        {"on a context",
            [&](QFuture<void> task, std::atomic<int>& runs) { return vl::then(task, &context, [&runs] { ++runs; }); }},
        {"on the finishing thread",
            [](QFuture<void> task, std::atomic<int>& runs) { return vl::then(task, [&runs] { ++runs; }); }},
        {"as a failure handler",
            [](QFuture<void> task, std::atomic<int>& runs) {
                return vl::then(vl::onFailed(task, [] {}), [&runs] { ++runs; });
            }},
        {"unwrapped from a task that starts another",
            [](QFuture<void> task, std::atomic<int>& runs) {
                return vl::then(
                    vl::unwrap(vl::then(task, [] { return QtConcurrent::run([] {}); })), [&runs] { ++runs; });
            }},
        {"on a task cancelled as it ends",
            [](QFuture<void>, std::atomic<int>& runs) {
                auto promise = std::make_shared<QPromise<void>>();
                promise->start();
                QFuture<void> cancelled = promise->future();
                QThreadPool::globalInstance()->start([promise] {
                    promise->future().cancel();
                    promise->finish();
                });
                return vl::onCanceled(vl::then(cancelled, [] {}), [&runs] { ++runs; });
            }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        std::atomic<int> runs{0};
        for (int round = 0; round < Rounds; ++round) {
            QList<QFuture<void>> ends;
            for (int i = 0; i < Tasks; ++i)
                ends << way.attach(QtConcurrent::run([] {}), runs);
            ASSERT_TRUE(waitFor([&] {
                return std::all_of(
                    ends.cbegin(), ends.cend(), [](const QFuture<void>& end) { return end.isFinished(); });
            }));
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(runs.load(), Rounds * Tasks);
    }
}

// Without a context, a continuation runs where the future ends (at once where
// it has ended), and failures and cancellations go on as with a context; a
// failure handler takes only the exceptions of its type.
TEST(Continuation, WithoutAContextFailuresGoOnAndHandlersTakeTheirType)
{
    QPromise<int> failed;
    failed.start();
    failed.setException(std::make_exception_ptr(diskError()));
    failed.finish();
    bool ran = false;
    QFuture<int> skipped = vl::then(failed.future(), [&](int value) {
        ran = true;
        return value;
    });
    EXPECT_FALSE(ran);
    EXPECT_THROW(skipped.waitForFinished(), DBException);
    EXPECT_EQ(vl::onFailed(skipped, [](const DBException&) { return 5; }).result(), 5);
    EXPECT_THROW(vl::onFailed(skipped, [](const std::logic_error&) { return 5; }).waitForFinished(), DBException);
    EXPECT_EQ(vl::onFailed(QtFuture::makeReadyFuture(3), [] { return 5; }).result(), 3);

    QThread* ranOn = nullptr;
    QFuture<int> doubled = vl::then(QtConcurrent::run([] { return 21; }), [&](int value) {
        ranOn = QThread::currentThread();
        return value * 2;
    });
    EXPECT_EQ(doubled.result(), 42);
    EXPECT_NE(ranOn, nullptr);

    QPromise<void> cancelled;
    cancelled.start();
    cancelled.future().cancel();
    cancelled.finish();
    QFuture<void> after = vl::then(cancelled.future(), [&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(after.isCanceled());
}

// A future cancelled without a failure, after the continuation was attached,
// cancels the continuation's future at once; a cancellation handler stands
// in for it, and a result or a failure passes a cancellation handler by.
TEST(Continuation, CancellationsReachTheHandlerAtOnce)
{
    QObject context;
    for (bool withContext : {false, true}) {
        SCOPED_TRACE(withContext ? "with a context" : "without a context");
        QPromise<int> source;
        source.start();
        bool ran = false;
        const auto fn = [&ran](int value) {
            ran = true;
            return value;
        };
        QFuture<int> after = withContext ? vl::then(source.future(), &context, fn) : vl::then(source.future(), fn);
        QFuture<int> handled =
            withContext ? vl::onCanceled(after, &context, [] { return -1; }) : vl::onCanceled(after, [] { return -1; });
        source.future().cancel();
        source.finish();
        ASSERT_TRUE(waitFor([&] { return handled.isFinished(); }));
        EXPECT_FALSE(ran);
        EXPECT_TRUE(after.isCanceled());
        EXPECT_EQ(handled.result(), -1);
    }
    EXPECT_EQ(vl::onCanceled(QtFuture::makeReadyFuture(3), [] { return -1; }).result(), 3);
    QPromise<int> failed;
    failed.start();
    failed.setException(std::make_exception_ptr(diskError()));
    failed.finish();
    EXPECT_THROW(vl::onCanceled(failed.future(), [] { return -1; }).waitForFinished(), DBException);
}
