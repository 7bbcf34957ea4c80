#include "utils/pendingworkdrain.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

using Step = void (*)(std::function<void()>);

// Held work that ends only after some turns: each step is a timer, or a task
// on the pool whose end is a queued call on this thread, and the last step
// lets the hold go. The steps share the work, so that one still to come
// when a test has ended finds it there.
struct HeldWork : std::enable_shared_from_this<HeldWork>
{
    std::unique_ptr<vl::PendingWorkDrain::Hold> hold = std::make_unique<vl::PendingWorkDrain::Hold>();
    int stepsLeft = 5;
    bool released = false;
    Step step = nullptr;

    void next()
    {
        if (--stepsLeft > 0) {
            step([self = shared_from_this()] { self->next(); });
            return;
        }
        hold.reset();
        released = true;
    }
};

void afterTimer(std::function<void()> then)
{
    QTimer::singleShot(30, QCoreApplication::instance(), std::move(then));
}

void afterPoolTask(std::function<void()> then)
{
    QThreadPool::globalInstance()->start(
        [then = std::move(then)] { QMetaObject::invokeMethod(QCoreApplication::instance(), then, Qt::QueuedConnection); });
}

} // namespace

// The program's end waits for work that is held (a transport writing what it
// has received) while it goes on through timers and queued calls, past the
// moments the pool and the queue are quiet, and past the drain's own safety
// time; the drain ends once the hold is let go.
TEST(PendingWorkDrain, TheProgramsEndWaitsForHeldWorkUntilItIsLetGo)
{
    struct Case
    {
        const char* name;
        Step step;
        int safetyMs;
    };
    const Case cases[] = {
        {"timers, within the safety time", afterTimer, 8000},
        {"pool tasks and queued calls, no safety time", afterPoolTask, 0},
        {"timers, no safety time", afterTimer, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto work = std::make_shared<HeldWork>();
        work->step = c.step;
        work->step([work] { work->next(); });
        vl::PendingWorkDrain::drain(c.safetyMs);
        EXPECT_TRUE(work->released);
        EXPECT_EQ(work->stepsLeft, 0);
    }
}
