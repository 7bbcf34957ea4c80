#include "services/syncdb/shared/awaitfuture.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <functional>
#include <memory>

namespace {

using namespace std::chrono_literals;

// What a sync task's await ended with, as the task sees it.
struct Outcome
{
    bool finished = false; // the await returned or threw (the safety net did not end the wait)
    int value = -1;
    QString error; // the failure's message; "timed out" for a TimedOut, "cancelled" for a bare one
};

// Runs the await on a thread of the global pool, as the sync tasks do, and
// waits for its end with an event loop of the test's thread (the safety net
// is far above every deadline used here).
Outcome awaitOnPool(std::function<QFuture<int>()> makeFuture, std::chrono::milliseconds deadline)
{
    auto outcome = std::make_shared<Outcome>();
    QFuture<void> task = QtConcurrent::run(QThreadPool::globalInstance(), [=] {
        try {
            outcome->value = SyncAwait::await(makeFuture(), deadline);
        } catch (const SyncAwait::TimedOut& e) {
            outcome->error = QStringLiteral("timed out: ") + e.message();
        } catch (const TextException& e) {
            outcome->error = e.message();
        } catch (const AppException&) {
            outcome->error = QStringLiteral("cancelled");
        }
        outcome->finished = true;
    });
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30s, &loop, &QEventLoop::quit);
    watcher.setFuture(task);
    if (!task.isFinished())
        loop.exec();
    return *outcome;
}

// Futures that end in every way a sync task meets, and one that never ends.
// Each promise is kept by the test until the end, so a future that has not
// finished stays unfinished (a dropped promise would cancel it).
TEST(SyncAwaitTest, EveryFutureEndsTheWaitWithItsOwnOutcomeAndOneThatNeverFinishesMeetsTheDeadline)
{
    std::vector<std::shared_ptr<QPromise<int>>> kept;
    auto promised = [&kept](std::function<void(QPromise<int>&)> settle) {
        return [&kept, settle] {
            auto promise = std::make_shared<QPromise<int>>();
            kept.push_back(promise);
            promise->start();
            QFuture<int> future = promise->future();
            // Settled from another thread once the waiter is (most likely) waiting.
            QThreadPool::globalInstance()->start([promise, settle] { settle(*promise); });
            return future;
        };
    };
    struct Case
    {
        const char* what;
        std::function<QFuture<int>()> future;
        std::chrono::milliseconds deadline;
        int value;
        QString error;
    } cases[] = {
        {"a value", promised([](QPromise<int>& p) { p.addResult(7); p.finish(); }), 20s, 7, {}},
        {"a failure of the work",
         promised([](QPromise<int>& p) { p.setException(TextException("нет связи", {})); p.finish(); }), 20s, -1,
         QStringLiteral("нет связи")},
        {"cancelled", promised([](QPromise<int>& p) { p.future().cancel(); p.finish(); }), 20s, -1,
         QStringLiteral("cancelled")},
        {"never finishes", promised([](QPromise<int>&) {}), 150ms, -1,
         QStringLiteral("timed out: Синхронизация не дождалась ответа")},
        {"already finished", [] { return QtFuture::makeReadyFuture(3); }, 1ms, 3, {}},
    };
    for (const Case& c : cases) {
        const Outcome outcome = awaitOnPool(c.future, c.deadline);
        EXPECT_TRUE(outcome.finished) << c.what;
        EXPECT_EQ(outcome.value, c.value) << c.what;
        EXPECT_EQ(outcome.error, c.error) << c.what;
    }
    for (auto& promise : kept)
        promise->finish();
}

// A pool of one thread whose task waits for work queued on that same pool:
// the waiting thread gives its place up, so the work runs and the wait ends
// with its value instead of the deadline.
TEST(SyncAwaitTest, WorkQueuedBehindTheWaitingTaskOnAFullPoolStillRuns)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int before = pool->maxThreadCount();
    pool->waitForDone(20000);
    pool->setMaxThreadCount(1);
    const Outcome outcome =
        awaitOnPool([] { return QtConcurrent::run(QThreadPool::globalInstance(), [] { return 42; }); }, 20s);
    pool->setMaxThreadCount(before);
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.value, 42);
    EXPECT_EQ(outcome.error, QString());
}

} // namespace
