// The register machinery every driver shares: the task queue, status polls,
// the information update, connecting on demand with one retry, and an answer
// for every caller (also across threads and when the register goes away).

#include "devices/kkt/gateheld.h"
#include "devices/kkt/idevice.h"
#include "devices/kkt/kktexception.h"
#include "devices/kkt/tasks/customtask.h"
#include "devices/shared/failedfuture.h"
#include "devices/shared/textexception.h"

#include "eventloop.h"
#include "qtprinters.h"
#include "stepped_wall_clock.h"

#include <gtest/gtest.h>

#include <atomic>

#include <QPointer>
#include <QPromise>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

using Kkt::IDevice;
using Kkt::ITask;
using Answer = Kkt::IDevice::PromiseAnswer;
using TaskPtr = QSharedPointer<ITask>;

namespace {

// The name goes into both the task's name and its "type" field. The tests use the name as a key:
// the driver logs it, looks up failures by it and echoes it in the answer, so two tasks with
// different names can be told apart everywhere.
TaskPtr task(const QString& name)
{
    return QSharedPointer<Kkt::CustomTask>::create(name, QJsonObject{{QStringLiteral("type"), name}});
}

// A driver whose connection results, failures and way of ending tasks the
// test sets.
class ScriptedDriver : public IDevice
{
public:
    // Decides when and on which thread _taskExecuted is emitted relative to taskExecute. Each way
    // makes the queue cope with a different order of events. The value is read at the start of
    // each task, so a test may change it while an earlier task is still held.
    enum Ending {
        AtOnce,   // reports inside taskExecute
        Held,     // the test ends the task
        OnWorker, // a pool thread clears busy, then reports
    };

    // With holdsConnection false the queue connects on demand and disconnects once it is empty.
    // The work interval and the retry delay are set to 1 so that ticks and second attempts come
    // quickly; a test that must rule out the tick sets a long interval afterwards.
    explicit ScriptedDriver(bool holdsConnection, const QJsonObject& settings = {})
        : IDevice(settings, Kkt::Family::Orbek),
          info(task(QStringLiteral("info"))),
          status(task(QStringLiteral("status"))),
          fn(task(QStringLiteral("fn")))
    {
        setConstConnection(holdsConnection);
        row().name = QStringLiteral("Касса 1");
        setWorkInterval(1);
        setConnectRetryDelay(1);
        // Handlers exist for info and status but not for fn, so an update also covers a service
        // task that nobody listens to. Such a task must not keep the update from succeeding.
        addServiceHandler(info, [this](const QJsonDocument&) { handled.append(QStringLiteral("info")); });
        addServiceHandler(status, [this](const QJsonDocument&) { handled.append(QStringLiteral("status")); });
    }

    TaskPtr statusTask() override { return status; }
    QFuture<QJsonObject> ofdDiagnostics() override { return QtFuture::makeReadyFuture(QJsonObject()); }
    QFuture<bool> kktConnect() override
    {
        // Counted before the branch on connectThrows, so an attempt that ends in an exception is
        // counted too.
        ++connects;
        if (connectThrows)
            return KktPrintingShared::failedFuture<bool>(KktException(-3));
        // Results are used up one per call, and an empty list means success. With {false, false}
        // the first two calls fail and the third one connects.
        const bool ok = connectResults.isEmpty() ? true : connectResults.takeFirst();
        // The state is set before the future is returned, so whoever reads true from it already
        // finds the device connected.
        if (ok)
            setKktConnected(true);
        return QtFuture::makeReadyFuture(ok);
    }
    QFuture<bool> kktDisconnect() override
    {
        ++disconnects;
        setKktConnected(false);
        return QtFuture::makeReadyFuture(true);
    }
    // Returns the same three task objects on each call, two of which are the ones the constructor
    // registered handlers for.
    QList<TaskPtr> serviceTasks() override { return {info, status, fn}; }

    // Logs the task when the driver receives it, not when it ends, so the executed list shows the
    // order of handover. In each of the three modes busy is set here and cleared again before the
    // report.
    void taskExecute(const TaskPtr& executedTask) override
    {
        executed.append(executedTask->name());
        setBusy(true);
        if (ending == AtOnce) {
            finish(executedTask);
        } else if (ending == Held) {
            // Busy stays set while a task lies here, which is what keeps the queue from handing
            // over another one. The task's answer is due once finishHeld is called.
            held.append(executedTask);
        } else {
            (void)QtConcurrent::run([this, executedTask] {
                // Between these two steps the driver looks free although its task has not been
                // reported. The queue must not take that gap as the end of the task, or answers
                // would reach the wrong callers.
                setBusy(false);
                report(executedTask);
            });
        }
    }

    // Ends the oldest held task and does nothing when there is none. The report is emitted on the
    // calling thread, so a test can check the caller's future straight after this call without
    // running events.
    void finishHeld()
    {
        if (!held.isEmpty())
            finish(held.takeFirst());
    }

    TaskPtr info;
    TaskPtr status;
    TaskPtr fn;
    Ending ending = AtOnce;
    QList<bool> connectResults;
    bool connectThrows = false;
    int connects = 0;
    int disconnects = 0;
    QHash<QString, int> failures; // task name -> error code, used once
    QStringList executed;
    QStringList handled;
    QList<TaskPtr> held;

private:
    // Busy is cleared first because the queue already picks its next task while it handles the
    // report.
    void finish(const TaskPtr& executedTask)
    {
        setBusy(false);
        report(executedTask);
    }
    void report(const TaskPtr& executedTask)
    {
        // take() removes the entry and yields 0 for a name that is not listed. With failures {"x":
        // 5} the first report of x carries code 5 and an error text, and a second run of x reports
        // 0 with an empty text.
        const int code = failures.take(executedTask->name());
        emit _taskExecuted(executedTask, QJsonDocument(QJsonObject{{QStringLiteral("task"), executedTask->name()}}),
                           code, code ? QStringLiteral("ошибка") : QString());
    }
};

// Runs the event loop until the answer is there. It uses EXPECT because ASSERT needs a function
// that returns void. If the future holds an exception, result() rethrows it here, so a test that
// expects one waits for the future itself.
Answer answerOf(const QFuture<Answer>& future)
{
    EXPECT_TRUE(waitFor(future));
    return future.result();
}

// Lets the work timer tick a good many times.
void letTicksPass()
{
    // The drivers tick every 1 ms by default, so 30 ms give a wrongly released task ample chance
    // to show up. Tests call this before they check that something has not happened.
    bool done = false;
    QTimer::singleShot(30, [&] { done = true; });
    waitUntil([&] { return done; });
}

} // namespace

TEST(RegisterQueue, FreshDeviceAndItsStoredRow)
{
    // The cash drawer flag comes from the settings passed to the constructor; a driver built
    // without settings reports false.
    ScriptedDriver fresh(true, {{QStringLiteral("is_have_cashdraw"), true}});
    EXPECT_EQ(fresh.modelCode(), -1);
    EXPECT_EQ(fresh.fnNumberOfRegistrations(), -1);
    EXPECT_EQ(fresh.fnRegistrationsRemaining(), -1);
    EXPECT_TRUE(fresh.isHaveCashdraw());
    EXPECT_FALSE(ScriptedDriver(true).isHaveCashdraw());
    EXPECT_FALSE(fresh.hasUuid());
    EXPECT_FALSE(fresh.isConnected());

    // An in-memory database under its own connection name, so that Qt's default connection is left
    // alone.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("kkt-rows"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(db.open());
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE kkt (uuid TEXT, name TEXT, data TEXT, taxation_types TEXT, "
                                          "terminal_user_id INTEGER, not_sent_count INTEGER, serial_number TEXT)")));
    // The rows cover the awkward values. In u1 the count 4000000000 is above 2147483647 and so
    // does not fit a signed 32-bit integer, and the serial number is NULL. In u2 both JSON columns
    // are valid but of the wrong kind, an array for data and an object for the taxation types. In
    // u3 they are not JSON.
    ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO kkt VALUES ('u1', 'Бар', '{\"IPPort\":\"5555\"}', '[1,2]', 3, "
                                          "4000000000, NULL), ('u2', 'Зал', '[1,2]', '{\"a\":1}', NULL, NULL, 'S1'), "
                                          "('u3', 'Склад', 'not json', 'not json', 1, 1, 'S2')")));
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT * FROM kkt ORDER BY uuid")));
    // Set before the rows are read, so that the later check can tell whether reading one resets
    // the connection state.
    fresh.setKktConnected(true);
    QStringList seen;
    while (query.next()) {
        // One device reads the three rows in turn, so values of an earlier row must not survive.
        // After u1 has left 1 data entry and 2 taxation types, u2 has to show 0 and 0.
        fresh.fromQuery(query);
        seen.append(QStringLiteral("%1 %2 %3 %4 %5 %6")
                        .arg(fresh.uuid(), fresh.name())
                        .arg(fresh.data().size())
                        .arg(fresh.row().taxationTypes.size())
                        .arg(fresh.row().notSentCount)
                        .arg(fresh.row().serialNumber));
    }
    // The first entry ends in a space because the NULL serial number reads as an empty string. The
    // unreadable JSON of u2 and u3 gives empty containers, not an error.
    EXPECT_EQ(seen, (QStringList{"u1 Бар 1 2 4000000000 ", "u2 Зал 0 0 0 S1", "u3 Склад 0 0 1 S2"}));
    EXPECT_TRUE(fresh.isConnected()) << "reading a row changes no state";
    EXPECT_EQ(fresh.modelCode(), -1);
    EXPECT_EQ(fresh.row().createdAt, 0) << "a column the row lacks reads as 0";
    db.close();
}

TEST(RegisterQueue, StatusPollRidesAlongWithATaskWhenTheLastIsOld)
{
    ScriptedDriver device(true);
    device.setKktConnected(true);
    // The first poll of a new device lies ten seconds back: a first task goes alone.
    EXPECT_EQ(answerOf(device.addTask(task(QStringLiteral("a")), false)).answer.object().value(QStringLiteral("task")),
              QStringLiteral("a"));
    // 29000 and 31000 lie on either side of the 30 second limit, so b still goes alone and c
    // brings the poll with it.
    device.setLastStatusPollAge(29000);
    answerOf(device.addTask(task(QStringLiteral("b")), false));
    device.setLastStatusPollAge(31000);
    const Answer c = answerOf(device.addTask(task(QStringLiteral("c")), false));
    // The poll runs after c, so c's answer alone does not show that the poll has reached the
    // driver.
    waitUntil([&] { return device.executed.size() == 4; });
    EXPECT_EQ(device.executed, (QStringList{"a", "b", "c", "status"}));
    // A poll that rides along must not take the place of the caller's own answer.
    EXPECT_EQ(c.answer.object().value(QStringLiteral("task")).toString(), QStringLiteral("c"));
    EXPECT_EQ(c.deviceName, QStringLiteral("Касса 1"));
    EXPECT_EQ(device.handled, QStringList{"status"}) << "the poll's answer goes to its handler";
    EXPECT_LT(device.lastStatusPollAge(), 31000) << "the poll renews the time of the last poll";
}

// The wall clock set back or forward (by hand, or synchronised after a
// boot with the clock off) neither brings a status poll early nor holds one
// back: the polls' interval is measured on the monotonic clock.
TEST(RegisterQueue, TheWallClockMovingChangesNoStatusPoll)
{
    ScriptedDriver device(true);
    device.setKktConnected(true);
    // With the last poll just made, a poll seen during the two clock steps could have no cause but
    // the wall clock.
    device.setLastStatusPollAge(0);
    SteppedWallClock::step(3600 * 1000);
    answerOf(device.addTask(task(QStringLiteral("an hour ahead")), false));
    // Two hours back after one hour forward leaves the wall clock one hour behind, so the last
    // poll then seems to lie in the future.
    SteppedWallClock::step(-2 * 3600 * 1000);
    answerOf(device.addTask(task(QStringLiteral("an hour back")), false));
    EXPECT_EQ(device.executed, (QStringList{"an hour ahead", "an hour back"}))
        << "a poll 'an hour old' or 'from the future' by the wall clock is a fresh one";
    EXPECT_LT(device.lastStatusPollAge(), 30000);

    // A poll 30 s old on the monotonic clock rides along, whatever the wall clock says.
    device.setLastStatusPollAge(31000);
    answerOf(device.addTask(task(QStringLiteral("c")), false));
    // The checks since the first step use EXPECT, which carries on after a failure, so a failed
    // check still reaches this reset and the shifted clock does not stay behind for other tests.
    SteppedWallClock::reset();
    waitUntil([&] { return device.executed.size() == 4; });
    EXPECT_EQ(device.executed, (QStringList{"an hour ahead", "an hour back", "c", "status"}));
}

TEST(RegisterQueue, NoConnectionAfterTwoAttemptsAnswersMinusThree)
{
    ScriptedDriver device(true);
    // One attempt consists of two tries and both fail here, which gives connects == 2 further
    // down. A third try would have found the list empty and connected.
    device.connectResults = {false, false};
    const Answer answer = answerOf(device.addTask(task(QStringLiteral("a")), false));
    EXPECT_EQ(answer.errorCode, -3);
    EXPECT_EQ(answer.deviceName, QStringLiteral("Касса 1"));
    EXPECT_TRUE(answer.answer.isEmpty());
    EXPECT_EQ(answer.error, QStringLiteral("Невозможно установить соединение с ККТ Касса 1"));
    EXPECT_EQ(device.connects, 2);
    EXPECT_TRUE(device.executed.isEmpty());
    // A task that could not be sent is answered and dropped; it does not stay queued for a later
    // connection.
    EXPECT_FALSE(device.hasPendingTasks());

    // A connection that fails with an exception fails the caller's future.
    device.connectThrows = true;
    const QFuture<Answer> failed = device.addTask(task(QStringLiteral("b")), false);
    // Waits directly instead of through answerOf, because result() rethrows the exception and has
    // to be called inside EXPECT_THROW.
    ASSERT_TRUE(waitFor(failed));
    EXPECT_THROW(failed.result(), KktException);
}

TEST(RegisterQueue, OnDemandConnectionThatFailsAnswersTheQueueAndKeepsTheHourlyRefresh)
{
    ScriptedDriver device(false);
    // The update and each of the two tasks start an attempt of two tries.
    device.connectResults = {false, false, false, false, false, false};
    int updatesEnded = 0;
    // The bool adds 1 for changed(true) and 0 for changed(false), so this counts the signals that
    // ask for a save.
    QObject::connect(&device, &IDevice::changed, [&](bool needSave) { updatesEnded += needSave; });
    const QFuture<bool> update = device.runServiceTasks();
    const QFuture<Answer> a = device.addTask(task(QStringLiteral("a")), false);
    const QFuture<Answer> b = device.addTask(task(QStringLiteral("b")), false);
    EXPECT_EQ(answerOf(a).errorCode, -3);
    EXPECT_EQ(answerOf(b).errorCode, -3);
    ASSERT_TRUE(waitFor(update));
    EXPECT_FALSE(update.result());
    // The update consists of three tasks but ends once, with a single signal, even when none of
    // them could run.
    EXPECT_EQ(updatesEnded, 1);
    EXPECT_TRUE(device.executed.isEmpty());
    EXPECT_GE(device.disconnects, 1) << "the empty queue closes the connection";
    EXPECT_EQ(device.taskQueueCount(), 0);

    // The next refresh runs (and now connects).
    const QFuture<bool> next = device.runServiceTasks();
    ASSERT_TRUE(waitFor(next));
    EXPECT_TRUE(next.result());
    // The failed update called no handler, so the two entries come from this refresh. The fn task
    // ran as well but has no handler to log it.
    EXPECT_EQ(device.handled, (QStringList{"info", "status"}));
}

TEST(RegisterQueue, OneTaskAtATimeAndNoneWhileTheDriverIsBusy)
{
    ScriptedDriver device(true);
    device.setKktConnected(true);
    device.ending = ScriptedDriver::Held;
    const QFuture<Answer> a = device.addTask(task(QStringLiteral("a")), false);
    const QFuture<Answer> b = device.addTask(task(QStringLiteral("b")), false);
    ASSERT_TRUE(waitUntil([&] { return device.executed.size() == 1; }));
    letTicksPass();
    EXPECT_EQ(device.executed, QStringList{"a"});
    EXPECT_TRUE(device.hasPendingTasks());
    // The running task is not part of the count: a is with the driver and b waits, which makes 1.
    // hasPendingTasks is still true here and turns false once both have ended.
    EXPECT_EQ(device.taskQueueCount(), 1);
    device.finishHeld();
    EXPECT_TRUE(a.isFinished());
    ASSERT_TRUE(waitUntil([&] { return device.executed.size() == 2; }));
    device.finishHeld();
    EXPECT_EQ(answerOf(b).answer.object().value(QStringLiteral("task")).toString(), QStringLiteral("b"));
    EXPECT_FALSE(device.hasPendingTasks());
}

// A register that keeps its connection open but does not answer is silent
// (the card stops calling it connected) until it answers again.
TEST(RegisterQueue, AnUnansweredExchangeMakesTheRegisterSilentUntilItAnswers)
{
    ScriptedDriver device(true);
    device.setKktConnected(true);
    // Counts the signals so that a repeated unanswered exchange, which changes nothing, can be
    // told from a real change.
    int changes = 0;
    QObject::connect(&device, &IDevice::silentChanged, [&] { ++changes; });
    struct Step
    {
        int code;
        bool silent;
        int changes;
    };
    // Codes -20 and -3 mean no answer came. The positive code 5 is an error the register itself
    // reported, so it counts as an answer and ends the silence. The second code in a row without
    // an answer keeps the count at 1; after that each step flips the state and the count goes 2,
    // 3, 4.
    const QList<Step> steps = {{0, false, 0}, {-20, true, 1}, {-3, true, 1}, {5, false, 2}, {-3, true, 3}, {0, false, 4}};
    for (qsizetype i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        // A name of its own for each step ties the scripted failure to exactly that task.
        const QString name = QStringLiteral("t%1").arg(i);
        if (steps[i].code != 0)
            device.failures.insert(name, steps[i].code);
        EXPECT_EQ(answerOf(device.addTask(task(name), false)).errorCode, steps[i].code);
        EXPECT_EQ(device.isSilent(), steps[i].silent);
        EXPECT_TRUE(device.isConnected()) << "the connection it holds stays";
        EXPECT_EQ(changes, steps[i].changes);
    }
}

TEST(RegisterQueue, TheNextTaskIsTakenInTheReportAndHandedOverInAnEventOfItsOwn)
{
    ScriptedDriver device(true);
    device.setKktConnected(true);
    device.ending = ScriptedDriver::Held;
    const QFuture<Answer> a = device.addTask(task(QStringLiteral("a")), false);
    const QFuture<Answer> b = device.addTask(task(QStringLiteral("b")), false);
    const QFuture<Answer> c = device.addTask(task(QStringLiteral("c")), false);
    ASSERT_TRUE(waitUntil([&] { return device.executed.size() == 1; }));
    // Three tasks were queued and a is already with the driver, so b and c remain.
    EXPECT_EQ(device.taskQueueCount(), 2);

    device.finishHeld();
    EXPECT_TRUE(a.isFinished());
    // At this point b is in neither list: it has left the queue but the driver has not received
    // it. Code that looks at the queue count alone would miss it.
    EXPECT_EQ(device.taskQueueCount(), 1) << "b left the queue in a's report";
    EXPECT_EQ(device.executed, QStringList{"a"}) << "never inside the report of the task before";
    ASSERT_TRUE(waitUntil([&] { return device.executed.size() == 2; }));
    EXPECT_EQ(device.executed, (QStringList{"a", "b"}));

    // A driver that ends its tasks inside taskExecute runs the rest of the
    // queue one task per event, in order.
    device.ending = ScriptedDriver::AtOnce;
    // When the mode changes, b is already held, so it still needs finishHeld. That one call then
    // sets off c and d, which end inside taskExecute without further help.
    const QFuture<Answer> d = device.addTask(task(QStringLiteral("d")), false);
    device.finishHeld();
    for (const QFuture<Answer>& future : {b, c, d})
        EXPECT_EQ(answerOf(future).errorCode, 0);
    EXPECT_EQ(device.executed, (QStringList{"a", "b", "c", "d"}));
    // The last answer can arrive before the queue has settled, so the idle state is waited for and
    // not checked at once.
    EXPECT_TRUE(waitUntil([&] { return device.isIdle(); }));
}

// A queued task wakes the worker: tasks queued one after another (each once
// the one before has answered) and a burst of them all run, in order, with
// the work tick never coming; it only asks a busy driver again.
TEST(RegisterQueue, AQueuedTaskWakesTheWorkerWithoutWaitingForTheTick)
{
    struct Case
    {
        const char* name;
        ScriptedDriver::Ending ending;
        bool holdsConnection;
    };
    const Case cases[] = {
        {"reported inside taskExecute", ScriptedDriver::AtOnce, true},
        {"reported from a worker thread", ScriptedDriver::OnWorker, true},
        {"connected on demand", ScriptedDriver::AtOnce, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDriver device(c.holdsConnection);
        // One tick a day means that a task left for the timer would not run within the test. What
        // runs here was started by the queueing itself or by the report before it.
        device.setWorkInterval(24 * 3600 * 1000);
        // Keeps a status poll from riding along, which would add a name to the executed list that
        // is not expected.
        device.setLastStatusPollAge(0);
        if (c.holdsConnection)
            device.setKktConnected(true);
        device.ending = c.ending;
        QStringList expected;
        // Each task is queued after the one before has answered, so the worker has to be woken
        // from rest four times.
        for (int i = 0; i < 4; ++i) {
            const QString name = QStringLiteral("one-%1").arg(i);
            expected << name;
            const Answer answer = answerOf(device.addTask(task(name), false));
            EXPECT_EQ(answer.errorCode, 0);
            EXPECT_EQ(answer.answer.object().value(QStringLiteral("task")).toString(), name);
        }
        // These four are queued with no event loop running in between, so they pile up and the end
        // of one has to start the next.
        QList<QFuture<Answer>> burst;
        for (int i = 0; i < 4; ++i) {
            expected << QStringLiteral("burst-%1").arg(i);
            burst.append(device.addTask(task(expected.last()), false));
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(answerOf(burst[i]).answer.object().value(QStringLiteral("task")).toString(),
                      QStringLiteral("burst-%1").arg(i));
        EXPECT_EQ(device.executed, expected);
        EXPECT_TRUE(waitUntil([&] { return device.isIdle(); }));
    }
}

// The dispatch gate of the next task is asked while the driver reports the
// task before; the driver gets it only once the gate's future has finished,
// and a refused gate answers the task without the driver ever seeing it.
TEST(RegisterQueue, AGateAskedInAReportLetsTheTaskGoOnlyWhenItsFutureEnds)
{
    ScriptedDriver device(true);
    device.setKktConnected(true);
    device.ending = ScriptedDriver::Held;
    QStringList asked;
    // QPromise can be moved but not copied, hence the shared pointers in the list. Gates are added
    // in the order they are asked, so the last one belongs to the last name in asked.
    QList<std::shared_ptr<QPromise<void>>> gates;
    device.setDispatchGate([&](const TaskPtr& gated) {
        asked.append(gated->name());
        gates.append(std::make_shared<QPromise<void>>());
        // The future is handed out started but unfinished, which holds the task back until the
        // test finishes this promise.
        gates.last()->start();
        return gates.last()->future();
    });
    const QFuture<Answer> a = device.addTask(task(QStringLiteral("a")), false);
    const QFuture<Answer> b = device.addTask(task(QStringLiteral("b")), false);
    const QFuture<Answer> c = device.addTask(task(QStringLiteral("c")), false);
    const QFuture<Answer> d = device.addTask(task(QStringLiteral("d")), false);
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 1; }));
    gates.at(0)->finish();
    ASSERT_TRUE(waitUntil([&] { return device.executed.size() == 1; }));

    struct Case
    {
        const char* next;
        bool passes;
    };
    const Case cases[] = {{"b", true}, {"c", false}};
    QStringList expectedRun{"a"};
    // Each round ends the running task and then decides the fate of the next one: the first round
    // ends a and lets b pass, the second ends b and refuses c.
    for (const Case& step : cases) {
        SCOPED_TRACE(step.next);
        device.finishHeld();
        // The gate has been asked for the tasks that ran plus the one now waiting. In the first
        // round that is a and b, 1 + 1 = 2, and in the second a, b and c, 2 + 1 = 3.
        ASSERT_EQ(asked.size(), expectedRun.size() + 1) << "the gate is asked in the report";
        EXPECT_EQ(asked.last(), QString::fromLatin1(step.next));
        letTicksPass();
        EXPECT_EQ(device.executed, expectedRun) << "not before the gate's future ends";
        if (step.passes) {
            gates.last()->finish();
            expectedRun.append(QString::fromLatin1(step.next));
            ASSERT_TRUE(waitUntil([&] { return device.executed.size() == expectedRun.size(); }));
            EXPECT_EQ(device.executed, expectedRun);
        } else {
            // The exception has to be stored before finish(), because a finished future no longer
            // accepts one and the gate would then count as passed.
            gates.last()->setException(std::make_exception_ptr(
                KktPrintingShared::TextException(QStringLiteral("нет места"), QString())));
            gates.last()->finish();
            const Answer refused = answerOf(c);
            EXPECT_EQ(refused.errorCode, IDevice::GateRefusedCode);
            EXPECT_TRUE(refused.error.contains(QStringLiteral("нет места"))) << refused.error.toStdString();
            // The refusal is a report too: d's gate is asked next.
            ASSERT_TRUE(waitUntil([&] { return asked.size() == 4; }));
            EXPECT_EQ(asked.last(), QStringLiteral("d"));
            EXPECT_EQ(device.executed, expectedRun);
        }
    }
    // The last gate now belongs to d. With c refused, d is the third task the driver gets.
    gates.last()->finish();
    ASSERT_TRUE(waitUntil([&] { return device.executed.size() == 3; }));
    device.finishHeld();
    EXPECT_EQ(answerOf(b).errorCode, 0);
    EXPECT_EQ(answerOf(d).errorCode, 0);
    EXPECT_EQ(device.executed, (QStringList{"a", "b", "d"}));
    EXPECT_EQ(answerOf(a).errorCode, 0);
}

// The next task asks its gate before the answer of the task before reaches
// its caller: what the gate waits for runs beside that answer's handling. A
// gate that has passed at once still hands the task over in an event of its
// own, after that answer.
TEST(RegisterQueue, TheNextGateIsAskedBeforeTheAnswerBeforeItReachesItsCaller)
{
    ScriptedDriver device(true);
    device.setKktConnected(true);
    device.ending = ScriptedDriver::Held;
    QStringList events;
    // This gate is finished when it is returned, so nothing delays b except the queue's own rule
    // of handing tasks over in a separate event.
    device.setDispatchGate([&](const TaskPtr& gated) {
        events.append(QStringLiteral("gate ") + gated->name());
        return QtFuture::makeReadyFuture();
    });
    QFuture<Answer> a = device.addTask(task(QStringLiteral("a")), false);
    const QFuture<Answer> b = device.addTask(task(QStringLiteral("b")), false);
    // Launch::Sync runs the continuation on the spot when the answer is set, so its place in the
    // event list is the true moment of the answer. The count of executed tasks taken there shows
    // whether b has reached the driver yet.
    a.then(QtFuture::Launch::Sync, [&](const Answer&) {
        events.append(QStringLiteral("answer a; the driver had %1").arg(device.executed.size()));
    });
    ASSERT_TRUE(waitUntil([&] { return device.executed.size() == 1; }));
    device.finishHeld();
    // These events all happen within finishHeld, as no event loop has run since. A count of 2
    // would mean that b was handed over before a was answered.
    EXPECT_EQ(events, (QStringList{"gate a", "gate b", "answer a; the driver had 1"}));
    ASSERT_TRUE(waitUntil([&] { return device.executed.size() == 2; }));
    device.finishHeld();
    EXPECT_EQ(answerOf(b).errorCode, 0);
}

TEST(RegisterQueue, InformationUpdateEndsOnceWithTheOutcomeOfAllItsTasks)
{
    ScriptedDriver device(true);
    // Connects beforehand with up to two tries, so the updates below start on an open connection.
    const QFuture<bool> connected = device.tryConnectWithRetry(2, 1);
    ASSERT_TRUE(waitFor(connected) && connected.result());
    EXPECT_TRUE(device.isConnected() && device.connectAttemptDone());
    int changes = 0;
    QObject::connect(&device, &IDevice::changed, [&](bool needSave) { changes += needSave; });

    const QFuture<bool> first = device.runServiceTasks();
    // The refusal is a future that is already finished with false, and the first update goes on
    // undisturbed.
    const QFuture<bool> meanwhile = device.runServiceTasks();
    ASSERT_TRUE(meanwhile.isFinished());
    EXPECT_FALSE(meanwhile.result()) << "an update under way is not started again";
    EXPECT_TRUE(device.isInfoUpdateRunning());
    ASSERT_TRUE(waitFor(first));
    EXPECT_TRUE(first.result()) << "the task without a handler counts as done";
    EXPECT_EQ(changes, 1);

    // One failing task makes the whole update false but does not stop it; status and fn still
    // follow.
    device.failures.insert(QStringLiteral("info"), 5);
    const QFuture<bool> failing = device.runServiceTasks();
    ASSERT_TRUE(waitFor(failing));
    EXPECT_FALSE(failing.result()) << device.executed.join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(waitUntil([&] { return device.isIdle(); }));
    EXPECT_EQ(changes, 2);
    // One status for the successful update and one for the failed update.
    EXPECT_EQ(device.handled.count(QStringLiteral("status")), 2) << "the other tasks still ran";

    // A lost connection ends a running update.
    device.ending = ScriptedDriver::Held;
    int connectionSignals = 0;
    QObject::connect(&device, &IDevice::kktConnectedChanged, [&] { ++connectionSignals; });
    // The device is already connected, so setting the same state again must emit nothing.
    // Listeners hear of changes, not of calls.
    device.setKktConnected(true);
    EXPECT_EQ(connectionSignals, 0);
    const QFuture<bool> cut = device.runServiceTasks();
    // No event runs between starting the update and this line, so its tasks are still queued. The
    // update has to end inside this call, with false and its own changed signal.
    device.setKktConnected(false);
    ASSERT_TRUE(cut.isFinished());
    EXPECT_FALSE(cut.result());
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(connectionSignals, 1);
    EXPECT_FALSE(device.hasPendingTasks()) << "queued, but not connected after the last attempt";
}

TEST(RegisterQueue, HourlyRefreshRunsOnItsTimer)
{
    ScriptedDriver device(true);
    device.setKktConnected(true);
    int updates = 0;
    QObject::connect(&device, &IDevice::changed, [&](bool needSave) { updates += needSave; });
    // The first refresh fails because of this entry, which is used once. Reaching three updates
    // therefore also shows that a failed refresh does not stop the timer.
    device.failures.insert(QStringLiteral("fn"), 7);
    device.setServiceInterval(5);
    ASSERT_TRUE(waitUntil([&] { return updates >= 3; }));
    EXPECT_GE(device.handled.count(QStringLiteral("info")), 3);
}

TEST(RegisterQueue, ReportsFromAWorkerThreadReachTheirOwnCallers)
{
    ScriptedDriver device(true);
    device.setKktConnected(true);
    device.ending = ScriptedDriver::OnWorker;
    // A poll 60 seconds old is due, so the first task brings one along.
    device.setLastStatusPollAge(60000);
    QList<QFuture<Answer>> answers;
    for (int i = 0; i < 8; ++i)
        answers.append(device.addTask(task(QStringLiteral("t%1").arg(i)), false));
    const QFuture<bool> update = device.runServiceTasks();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(answerOf(answers[i]).answer.object().value(QStringLiteral("task")).toString(),
                  QStringLiteral("t%1").arg(i));
    ASSERT_TRUE(waitFor(update));
    EXPECT_TRUE(update.result());
    // One status comes from the poll that rode along and one from the update.
    EXPECT_EQ(device.handled.count(QStringLiteral("status")), 2);
    // The due poll goes right behind t0, ahead of the seven tasks that were queued before it.
    EXPECT_EQ(device.executed.mid(0, 2), (QStringList{"t0", "status"}));
}

TEST(RegisterQueue, TasksQueuedFromAPoolThreadAndTheSameTaskTwice)
{
    ScriptedDriver device(true);
    device.setKktConnected(true);
    // One task object is queued twice on purpose. Each addTask call owes its caller an answer of
    // its own, so the queue cannot match answers to callers by the task alone.
    const TaskPtr shared = task(QStringLiteral("дважды"));
    // addTask itself returns a future, so running it in the pool gives a future within a future.
    // The outer one ends when the task is queued, the inner one when it is answered.
    QFuture<QFuture<Answer>> fromPool = QtConcurrent::run([&device, shared] {
        EXPECT_NE(QThread::currentThread(), device.thread());
        return device.addTask(shared, false);
    });
    ASSERT_TRUE(waitFor(fromPool));
    const QFuture<Answer> again = device.addTask(shared, false);
    EXPECT_EQ(answerOf(fromPool.result()).errorCode, 0);
    EXPECT_EQ(answerOf(again).errorCode, 0);
    EXPECT_EQ(device.executed, (QStringList{"дважды", "дважды"}));
}

// Tasks queued from a pool thread while the register's row is rewritten on
// the device's thread (a reload of the register list keeps the object and
// gives it the row read again): every caller gets its answer, and a device
// that goes before it took a carried-over task still answers that task's
// caller with its name. The row is never read off the device's thread.
TEST(RegisterQueue, TasksFromAPoolThreadWhileTheRowIsRewritten)
{
    {
        ScriptedDriver device(true);
        device.setKktConnected(true);
        device.setLastStatusPollAge(0);
        // Tells the loop on the device's thread that all 200 tasks are queued and the rewriting
        // may stop.
        std::atomic<bool> queued{false};
        QFuture<QList<QFuture<Answer>>> fromPool = QtConcurrent::run([&device, &queued] {
            QList<QFuture<Answer>> answers;
            for (int i = 0; i < 200; ++i)
                answers.append(device.addTask(task(QStringLiteral("t%1").arg(i)), false));
            queued = true;
            return answers;
        });
        // This loop runs no events, so the row is rewritten as often as possible while the pool
        // thread is queueing.
        for (int i = 0; !queued.load(); ++i)
            device.row().name = QStringLiteral("Касса %1").arg(i);
        ASSERT_TRUE(waitFor(fromPool));
        for (const QFuture<Answer>& answer : fromPool.result()) {
            const Answer answered = answerOf(answer);
            EXPECT_EQ(answered.errorCode, 0);
            // How far the counter gets depends on timing, so only the fixed start of the name can
            // be checked.
            EXPECT_TRUE(answered.deviceName.startsWith(QStringLiteral("Касса "))) << answered.deviceName.toStdString();
        }
    }

    // Created with new because the test has to destroy the device at a chosen moment, while a task
    // is still on its way.
    auto* device = new ScriptedDriver(true);
    device->setKktConnected(true);
    device->row().name = QStringLiteral("Касса 7");
    QFuture<QFuture<Answer>> fromPool =
        QtConcurrent::run([device] { return device->addTask(task(QStringLiteral("a")), false); });
    fromPool.waitForFinished(); // no event runs: the task is still on its way to the device
    const QFuture<Answer> carried = fromPool.result();
    delete device;
    // The answer is given during destruction; afterwards there is no device left whose events
    // could deliver it.
    ASSERT_TRUE(carried.isFinished());
    EXPECT_EQ(carried.result().errorCode, -3);
    EXPECT_EQ(carried.result().error, QStringLiteral("Задание не выполнено: ККТ Касса 7 удалена"));
    EXPECT_EQ(carried.result().deviceName, QStringLiteral("Касса 7"));
}

TEST(RegisterQueue, DeviceDestroyedWithWorkPendingAnswersEveryCaller)
{
    auto* device = new ScriptedDriver(true);
    device->setKktConnected(true);
    device->ending = ScriptedDriver::Held;
    const QFuture<Answer> running = device->addTask(task(QStringLiteral("a")), false);
    const QFuture<Answer> waiting = device->addTask(task(QStringLiteral("b")), false);
    // Adds a third kind of pending work, so that destruction meets a running task, a waiting task
    // and an unfinished update.
    const QFuture<bool> update = device->runServiceTasks();
    ASSERT_TRUE(waitUntil([&] { return device->executed.size() == 1; }));
    delete device;
    for (const QFuture<Answer>& future : {running, waiting}) {
        ASSERT_TRUE(future.isFinished());
        EXPECT_EQ(future.result().errorCode, -3);
        EXPECT_EQ(future.result().error, QStringLiteral("Задание не выполнено: ККТ Касса 1 удалена"));
    }
    ASSERT_TRUE(update.isFinished());
    // The future is cancelled and holds no value, so its result must not be read. Code that waits
    // for an update has to check for this first.
    EXPECT_TRUE(update.isCanceled()) << "no failed refresh is reported for a device that is gone";
}

TEST(RegisterQueue, RetiredDeviceEndsItsTasksThenGoes)
{
    auto* device = new ScriptedDriver(true);
    device->setKktConnected(true);
    device->ending = ScriptedDriver::Held;
    // QPointer turns null when the object is destroyed, which lets the test watch for that moment
    // without touching the raw pointer.
    const QPointer<ScriptedDriver> guard(device);
    const QFuture<Answer> running = device->addTask(task(QStringLiteral("a")), false);
    const QFuture<Answer> waiting = device->addTask(task(QStringLiteral("b")), false);
    ASSERT_TRUE(waitUntil([&] { return device->executed.size() == 1; }));
    // Called with a at the driver and b still queued. Both must run and be answered with code 0,
    // unlike the -3 that destroying the device gives.
    device->retire();
    letTicksPass();
    ASSERT_FALSE(guard.isNull()) << "it is not destroyed under a running task";
    device->finishHeld();
    ASSERT_TRUE(waitUntil([&] { return device->executed.size() == 2; }));
    // After this call the device may go as soon as events run, so the raw pointer is not used
    // again.
    device->finishHeld();
    EXPECT_EQ(answerOf(running).errorCode, 0);
    EXPECT_EQ(answerOf(waiting).errorCode, 0);
    EXPECT_TRUE(waitUntil([&] { return guard.isNull(); }));
}

namespace {
// A Qt message handler is a plain function and cannot capture anything, so the lines are collected
// in a global. Each test that uses it clears it first.
QStringList g_debugLines;
void captureDebug(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtDebugMsg)
        g_debugLines.append(text);
}
} // namespace

TEST(RegisterQueue, FailedTaskIsNamedInTheDebugOutput)
{
    ScriptedDriver device(true);
    device.setKktConnected(true);
    device.failures.insert(QStringLiteral("x"), 5);
    g_debugLines.clear();
    // Installed just for the exchange itself. The handler passes nothing on, so messages logged in
    // the meantime would otherwise be lost from the normal output.
    const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
    const Answer answer = answerOf(device.addTask(task(QStringLiteral("x")), false));
    qInstallMessageHandler(previous);
    EXPECT_EQ(answer.errorCode, 5);
    // contains() on a string list compares whole entries, so the debug line has to match exactly,
    // including the quotes around the name and the error text.
    EXPECT_TRUE(g_debugLines.contains(QStringLiteral("[KTT] name=\"Касса 1\" type=14 code=5 msg\"ошибка\"")))
        << g_debugLines.join(QLatin1Char('\n')).toStdString();
}

// A gate that holds a task back while the register is asked something
// answers it as held, with what it waits for, and says so in the debug
// output: not as a task whose state could not be saved, which a refused gate
// still is. The driver sees neither.
TEST(RegisterQueue, AHeldTaskIsToldAsHeldAndARefusedOneAsNotSaved)
{
    struct Case
    {
        const char* what;
        // Makes a future that has already failed, new for each call. The kind of exception in it
        // is what separates a held task from a refused one.
        std::function<QFuture<void>()> gate;
        int code;
        const char* debugLine;
        bool notSaved;
    };
    const Case cases[] = {
        {"held",
         [] { return KktPrintingShared::failedFuture<void>(Kkt::GateHeld(QStringLiteral("ждёт ответа ККТ"))); },
         IDevice::GateHeldCode, "[KTT] name=\"Касса 1\" type=14 held at the gate: \"ждёт ответа ККТ\"", false},
        {"refused",
         [] {
             return KktPrintingShared::failedFuture<void>(
                 KktPrintingShared::TextException(QStringLiteral("нет места"), QString()));
         },
         IDevice::GateRefusedCode, "[KTT] name=\"Касса 1\" type=14 code=-11 msg", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDriver device(true);
        device.setKktConnected(true);
        // The gate refers to the current case by reference, which holds because the device is
        // destroyed at the end of each round, before the loop moves on.
        device.setDispatchGate([&c](const TaskPtr&) { return c.gate(); });
        g_debugLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
        const Answer answer = answerOf(device.addTask(task(QStringLiteral("x")), false));
        qInstallMessageHandler(previous);
        EXPECT_EQ(answer.errorCode, c.code);
        EXPECT_EQ(answer.error.contains(QStringLiteral("не удалось сохранить")), c.notSaved) << answer.error.toStdString();
        EXPECT_TRUE(device.executed.isEmpty());
        // The lines are joined so that part of a line can be searched for; the expected text of
        // the refused case stops before the message.
        const QString lines = g_debugLines.join(QLatin1Char('\n'));
        EXPECT_TRUE(lines.contains(QString::fromUtf8(c.debugLine))) << lines.toStdString();
        // Checks the opposite as well: a held task must not leave the line of a refused one in the
        // output.
        EXPECT_EQ(lines.contains(QStringLiteral("code=-11")), c.notSaved) << lines.toStdString();
    }
}
