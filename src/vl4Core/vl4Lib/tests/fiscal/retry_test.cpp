// Delivery retries and task repetition never register a fiscal document
// twice: a register that cannot be reached is offered the task again until it
// takes it, once; a task that reached the register is never sent again by the
// service; a repetition sends only a task that did not complete, once at a
// time, checked like any task, and completes its journal row (with its outbox
// row). A register removed while a sale runs still has the sale's fiscal
// data stored. A task its driver wrote nothing of goes once more before the
// register's tasks queued behind it, which go on whatever ends it. Tasks that ended leave nothing behind in the dispatcher, and
// a later recovery sends none of them again.

#include "salefixture.h"

#include "devices/kkt/lastdocument.h"
#include "devices/kkt/tasks/baseselltask.h"
#include "devices/kkt/tasks/cashintask.h"
#include "devices/kkt/tasks/closeshifttask.h"
#include "devices/kkt/tasks/selltaskitem.h"
#include "devices/printing/documents/doctext.h"
#include "models/kkttaskmodel.h"
#include "services/kkt/kkttexts.h"
#include "services/kkt/selltask.h"

#include <QScopeGuard>
#include <QSemaphore>

namespace {

class ScriptedRegisterTest : public SaleFixture
{
protected:
    void SetUp() override
    {
        SaleFixture::SetUp();
        reg = addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
        startRegisters(1);
        script().executed.clear();
        script().tasks.clear();
    }

    static ScriptedRegister::Script& script() { return ScriptedRegister::script(); }
    ScriptedRegister* scripted() { return qobject_cast<ScriptedRegister*>(device(reg)); }

    // Sends a cash deposit and waits for its outcome; the error text or "".
    QString deposit(int sum)
    {
        QFuture<QJsonObject> sent = kkt->exec(QStringLiteral("le-1"),
                                              QSharedPointer<Kkt::CashInTask>::create(sum, "Иванов", "770000000001"));
        EXPECT_TRUE(waitFor(sent, 30000));
        try {
            sent.waitForFinished();
        } catch (const AppException& error) {
            return error.message();
        }
        return QString();
    }

    QStringList repeat(const QString& taskUuid)
    {
        reload(env->kktTaskModel);
        JsCallback callback;
        kkt->repeatTaskByUuid(taskUuid, callback.function);
        EXPECT_TRUE(waitUntil([&] { return callback.callCount() == 1; }));
        flushJournal();
        return callback.last();
    }

    // The next task the register runs is answered as one whose request the
    // driver never wrote (no connection made for it).
    static void notSentNext()
    {
        script().failNext = 1;
        script().failCode = Kkt::AnswerCode::NotSent;
        script().failText = QStringLiteral("Соединение с ККТ не установлено");
    }

    // The tasks the register made, in order: a sale with the part of it
    // paid by card (kopecks).
    static QStringList made()
    {
        QStringList tasks;
        for (const QSharedPointer<Kkt::ITask>& task : std::as_const(script().tasks))
            tasks << (task->type == Kkt::Sell
                          ? QStringLiteral("Sell:%1").arg(
                                Kkt::LastDocument::nonCashOf(static_cast<const Kkt::BaseSellTask&>(*task)))
                          : task->name());
        return tasks;
    }

    QFuture<void> closeShift()
    {
        return kkt->exec(QStringLiteral("le-1"), QSharedPointer<Kkt::CloseShiftTask>::create(QStringLiteral("Иванов"),
                                                                                            QStringLiteral("770000000001")))
            .then([](const QJsonObject&) {});
    }

    QString reg;
};

TEST_F(ScriptedRegisterTest, ARegisterReachedOnTheThirdConnectionGetsTheSaleOnce)
{
    scripted()->setConnectRetryDelay(1);
    scripted()->setKktConnected(false);
    const int before = script().connectAttempts;
    script().refuseConnections = 2;
    const Receipt receipt = addReceipt(QStringLiteral("21"));
    ASSERT_TRUE(waitFor(fiscal->standardSell(receipt, {{"type", true}}), 30000));
    flushJournal();

    EXPECT_EQ(script().connectAttempts - before, 3);
    EXPECT_EQ(script().executed, QStringList{"Sell"});
    EXPECT_EQ(column(QStringLiteral("SELECT name || ':' || is_completed FROM kkt_task")), QStringList{"Sell:1"});
    EXPECT_EQ(column(QStringLiteral("SELECT kkt_total FROM receipt_fiscal")), QStringList{"85000"});
    EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);
}

TEST_F(ScriptedRegisterTest, ARegisterNeverReachedIsReportedAfterTheLastDelivery)
{
    scripted()->setConnectRetryDelay(1);
    scripted()->setKktConnected(false);
    script().refuseConnections = 100;
    EXPECT_EQ(deposit(100), QStringLiteral("Невозможно установить соединение с ККТ Касса"));
    EXPECT_TRUE(script().executed.isEmpty());
    flushJournal();
    EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);
}

// The terminal runs for days: the dispatcher keeps an entry apart from
// recovery only while its queue row is in the store, whichever way the task
// ended (answered, with its outcome stored, or never delivered).
TEST_F(ScriptedRegisterTest, EndedTasksAreForgottenOnceTheirRowsAreGone)
{
    for (int sum = 1; sum <= 20; ++sum)
        EXPECT_EQ(deposit(100 * sum), QString());
    ASSERT_TRUE(waitFor(fiscal->standardSell(addReceipt(QStringLiteral("23")), {{"type", true}}), 30000));
    scripted()->setConnectRetryDelay(1);
    scripted()->setKktConnected(false);
    script().refuseConnections = 100;
    EXPECT_EQ(deposit(100), QStringLiteral("Невозможно установить соединение с ККТ Касса"));
    flushJournal();
    EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);
    EXPECT_TRUE(waitUntil([&] { return kkt->dispatcher()->knownCount() == 0; }))
        << kkt->dispatcher()->knownCount() << " entries kept";

    // Recoveries run while deposits are under way, their rows being read
    // while the deposits end and their rows go: each deposit is registered
    // once, and nothing is kept once they have all ended.
    script().refuseConnections = 0;
    scripted()->setKktConnected(true);
    const qsizetype executed = script().executed.size();
    QList<QFuture<QJsonObject>> sent;
    QList<QFuture<void>> recoveries;
    for (int sum = 1; sum <= 10; ++sum) {
        sent << kkt->exec(QStringLiteral("le-1"), QSharedPointer<Kkt::CashInTask>::create(100 * sum, "Иванов",
                                                                                          "770000000001"));
        recoveries << kkt->dispatcher()->recover();
    }
    for (const QFuture<QJsonObject>& deposit : std::as_const(sent))
        ASSERT_TRUE(waitFor(deposit, 30000));
    for (const QFuture<void>& recovery : std::as_const(recoveries))
        ASSERT_TRUE(waitFor(recovery, 30000));
    flushJournal();
    EXPECT_EQ(script().executed.size(), executed + 10) << script().executed.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);
    EXPECT_TRUE(waitUntil([&] { return kkt->dispatcher()->knownCount() == 0; }))
        << kkt->dispatcher()->knownCount() << " entries kept";
}

// While the register holds a task, the store shows it sent (its queue row
// marked and linked to its journal row, the row started, nothing in the
// outbox); its answer completes that same row once. A task answered before the
// writer reached its start leaves the same single completed row.
TEST_F(ScriptedRegisterTest, AHeldTaskShowsItsStartAndItsAnswerCompletesTheSameRow)
{
    script().hold = true;
    const QFuture<QJsonObject> held = kkt->exec(QStringLiteral("le-1"),
                                                QSharedPointer<Kkt::CashInTask>::create(100, "Иванов", "770000000001"));
    ASSERT_TRUE(waitUntil([&] { return scripted()->holding(); }));
    flushJournal();
    const QStringList started = column(QStringLiteral("SELECT uuid || ':' || is_completed FROM kkt_task"));
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(started.first().endsWith(QStringLiteral(":0")));
    const QString journalUuid = started.first().section(QLatin1Char(':'), 0, 0);
    EXPECT_EQ(column(QStringLiteral("SELECT state || ':' || journal_uuid FROM kkt_task_queue")),
              QStringList{QStringLiteral("1:") + journalUuid});
    EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = 'kkt_task'")), 0);

    script().hold = false;
    scripted()->release();
    ASSERT_TRUE(waitFor(held, 30000));
    EXPECT_EQ(deposit(200), QString());
    flushJournal();
    EXPECT_EQ(script().executed, (QStringList{"CashIn", "CashIn"}));
    EXPECT_EQ(column(QStringLiteral("SELECT is_completed FROM kkt_task WHERE uuid = ?"), {journalUuid}),
              QStringList{"1"});
    EXPECT_EQ(column(QStringLiteral("SELECT name || ':' || is_completed FROM kkt_task ORDER BY created_at, rowid")),
              (QStringList{"CashIn:1", "CashIn:1"}));
    EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = 'kkt_task'")), 2);
    EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);
}

// A sale the driver wrote nothing of goes once more after a pause: the kept
// task queued on the register behind it (a shift close that would take the
// sale into the next shift, another sale, a deposit) waits at the gate and
// reaches the register after the sale's second run, not in that pause.
TEST_F(ScriptedRegisterTest, ASaleSentOnceMoreReachesTheRegisterBeforeTheTaskQueuedBehindIt)
{
    const struct
    {
        const char* behind;
        std::function<QFuture<void>()> submit;
    } cases[] = {
        {"CloseShift", [&] { return closeShift(); }},
        {"Sell:15000", [&] { return fiscal->standardSell(addReceipt(QStringLiteral("52"), 15000), {{"type", true}}); }},
        {"CashIn", [&] {
             return kkt->exec(QStringLiteral("le-1"),
                              QSharedPointer<Kkt::CashInTask>::create(300, "Иванов", "770000000001"))
                 .then([](const QJsonObject&) {});
         }},
    };
    int number = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behind);
        script().tasks.clear();
        // A deposit holds the register while the sale and the task behind it
        // are queued there, one after the other.
        scripted()->setLastStatusPollAge(0);
        script().hold = true;
        const QFuture<QJsonObject> first =
            kkt->exec(QStringLiteral("le-1"), QSharedPointer<Kkt::CashInTask>::create(100, "Иванов", "770000000001"));
        ASSERT_TRUE(waitUntil([&] { return scripted()->holding(); }));
        const Receipt receipt = addReceipt(QString::number(++number));
        const QFuture<void> sale = fiscal->standardSell(receipt, {{"type", true}});
        ASSERT_TRUE(waitUntil([&] { return scripted()->taskQueueCount() == 1; }));
        const QFuture<void> behind = c.submit();
        ASSERT_TRUE(waitUntil([&] { return scripted()->taskQueueCount() == 2; }));

        script().hold = false;
        notSentNext();
        scripted()->release();
        EXPECT_EQ(failureOf(first), QString());
        EXPECT_EQ(failureOf(sale), QString());
        EXPECT_EQ(failureOf(behind), QString());
        EXPECT_EQ(made(), (QStringList{"CashIn", "Sell:0", QString::fromUtf8(c.behind)}));
        flushJournal();
        EXPECT_EQ(column(QStringLiteral("SELECT kkt_total FROM receipt_fiscal WHERE receipt_uuid = ?"), {receipt.uuid}),
                  QStringList{"85000"});
        EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);
    }
}

// A person cannot cancel a sale that went once and waits to go once more
// (its row is marked sent): the refusal keeps nothing from going, the sale
// goes once more and the shift close queued behind it follows.
TEST_F(ScriptedRegisterTest, ACancellationOfASaleWaitingToGoOnceMoreIsRefusedAndTheSaleStillGoesFirst)
{
    notSentNext();
    const Receipt receipt = addReceipt(QStringLiteral("71"));
    const QFuture<void> sale = fiscal->standardSell(receipt, {{"type", true}});
    ASSERT_TRUE(waitUntil([&] { return script().failNext == 0; }));
    const QFuture<void> behind = closeShift();
    const QString entry =
        column(QStringLiteral("SELECT uuid FROM kkt_task_queue WHERE json_extract(context, '$.receipt_uuid') = ?"),
               {receipt.uuid})
            .value(0);
    ASSERT_FALSE(entry.isEmpty());
    EXPECT_EQ(failureOf(kkt->dispatcher()->cancel(entry, QStringLiteral("гость ушёл"), UserId)).section(" / ", 0, 0),
              KktTexts::tr(KktTexts::AlreadySent));
    EXPECT_EQ(failureOf(sale), QString());
    EXPECT_EQ(failureOf(behind), QString());
    EXPECT_EQ(made(), (QStringList{"Sell:0", "CloseShift"}));
}

// A sale queued on its register behind a task the register is still busy
// with, cancelled by a person: it never reaches the register, its caller
// hears the reason once the register is free, and the task behind it goes.
TEST_F(ScriptedRegisterTest, ASaleCancelledWhileQueuedBehindABusyRegisterNeverReachesIt)
{
    scripted()->setLastStatusPollAge(0);
    script().hold = true;
    const QFuture<QJsonObject> first =
        kkt->exec(QStringLiteral("le-1"), QSharedPointer<Kkt::CashInTask>::create(100, "Иванов", "770000000001"));
    ASSERT_TRUE(waitUntil([&] { return scripted()->holding(); }));
    const Receipt receipt = addReceipt(QStringLiteral("81"));
    const QFuture<void> sale = fiscal->standardSell(receipt, {{"type", true}});
    ASSERT_TRUE(waitUntil([&] { return scripted()->taskQueueCount() == 1; }));
    const QFuture<void> behind = closeShift();
    ASSERT_TRUE(waitUntil([&] { return scripted()->taskQueueCount() == 2; }));
    const QString entry =
        column(QStringLiteral("SELECT uuid FROM kkt_task_queue WHERE json_extract(context, '$.receipt_uuid') = ?"),
               {receipt.uuid})
            .value(0);
    ASSERT_FALSE(entry.isEmpty());
    EXPECT_EQ(failureOf(kkt->dispatcher()->cancel(entry, QStringLiteral("гость ушёл"), UserId)), QString());

    script().hold = false;
    scripted()->release();
    EXPECT_EQ(failureOf(first), QString());
    EXPECT_EQ(failureOf(behind), QString());
    EXPECT_NE(failureOf(sale).indexOf(QStringLiteral("гость ушёл")), -1) << failureOf(sale).toStdString();
    EXPECT_EQ(made(), (QStringList{"CashIn", "CloseShift"}));
    flushJournal();
    EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM receipt_fiscal WHERE receipt_uuid = ?"), {receipt.uuid}),
              QStringList{"0"});
}

// A kept task its driver wrote nothing of, given up by its caller in the
// pause before it goes once more (right after that answer, before the event
// loop turns), never reaches the register: it ends as a task given up between
// two deliveries, its row goes, its journal row keeps the driver's answer (it
// did not go once more), and the task queued behind it goes on.
TEST_F(ScriptedRegisterTest, ATaskGivenUpBeforeItGoesOnceMoreIsNeverSentAgain)
{
    const struct
    {
        const char* name;
        const char* task;
        std::function<QFuture<void>()> submit;
    } cases[] = {
        {"a sale", "Sell", [&] { return fiscal->standardSell(addReceipt(QStringLiteral("81")), {{"type", true}}); }},
        {"a deposit", "CashIn", [&] {
             return kkt->exec(QStringLiteral("le-1"),
                              QSharedPointer<Kkt::CashInTask>::create(300, "Иванов", "770000000001"))
                 .then([](const QJsonObject&) {});
         }},
    };
    QObject hooks;
    QObject::connect(scripted(), &Kkt::IDevice::_taskExecuted, &hooks,
                     [&](const QSharedPointer<Kkt::ITask>& task, const QJsonDocument&, int code, const QString&) {
                         if (code == Kkt::AnswerCode::NotSent)
                             kkt->dispatcher()->giveUp(task);
                     });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script().tasks.clear();
        notSentNext();
        const QFuture<void> given = c.submit();
        ASSERT_TRUE(waitUntil([&] { return script().failNext == 0; }));
        const QFuture<void> behind = closeShift();
        const QString failure = failureOf(given);
        EXPECT_TRUE(failure.contains(KktTexts::tr(KktTexts::TaskCancelled))) << failure.toStdString();
        EXPECT_EQ(failureOf(behind), QString());
        EXPECT_EQ(made(), QStringList{"CloseShift"});
        flushJournal();
        EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);
        EXPECT_EQ(count(QStringLiteral("receipt_fiscal")), 0);
        EXPECT_EQ(column(QStringLiteral("SELECT error_code FROM kkt_task WHERE name = ?"), {QString::fromUtf8(c.task)}),
                  QStringList{QString::number(Kkt::AnswerCode::NotSent)});
    }
}

// A deposit whose answer was lost goes once more where the register proves
// it never got it; its row is marked sent, so a person's cancellation in the
// moment before it reaches the gate again is refused at once, before the
// store is asked, and keeps nothing from going: the deposit is made once
// and its row goes. (The store answers nothing until the register has had it.)
TEST_F(ScriptedRegisterTest, ACancellationOfATaskGoingAgainAfterAQuestionIsRefusedAtOnceAndTheTaskGoes)
{
    QSemaphore letGo;
    QFuture<void> writerHeld;
    const auto release = qScopeGuard([&] {
        letGo.release();
        writerHeld.waitForFinished();
    });
    QString entry;
    bool lost = false;
    bool refusedAtOnce = false;
    int refusedAtGate = 0;
    QFuture<void> cancelled;
    script().lostNext = 1;
    script().onLost = [&] {
        entry = column(QStringLiteral("SELECT uuid FROM kkt_task_queue")).value(0);
        lost = true;
    };
    QObject hooks;
    QObject::connect(scripted(), &Kkt::IDevice::_taskExecuted, &hooks,
                     [&](const QSharedPointer<Kkt::ITask>& task, const QJsonDocument&, int code, const QString&) {
                         refusedAtGate += code == Kkt::AnswerCode::GateRefused ? 1 : 0;
                         // The question's answer has sent the deposit on its way again.
                         if (task->type != Kkt::LastDocumentQuery || !std::exchange(lost, false))
                             return;
                         writerHeld = kkt->journalWriter()->submit(
                             [&letGo](Kkt::JournalWriter::Batch&) { letGo.tryAcquire(1, 30000); });
                         cancelled = kkt->dispatcher()->cancel(entry, QStringLiteral("гость ушёл"), UserId);
                         refusedAtOnce = cancelled.isFinished();
                     });
    const QFuture<QJsonObject> deposited =
        kkt->exec(QStringLiteral("le-1"), QSharedPointer<Kkt::CashInTask>::create(100, "Иванов", "770000000001"));
    ASSERT_TRUE(waitUntil([&] { return !script().executed.isEmpty() || refusedAtGate > 0; }));
    letGo.release();
    script().onLost = {};

    ASSERT_FALSE(entry.isEmpty());
    EXPECT_TRUE(refusedAtOnce) << "the cancellation was left to the store";
    EXPECT_EQ(failureOf(cancelled).section(" / ", 0, 0), KktTexts::tr(KktTexts::AlreadySent));
    EXPECT_EQ(failureOf(deposited), QString());
    EXPECT_EQ(script().executed, QStringList{"CashIn"});
    flushJournal();
    EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);
}

// The task queued behind a sale waiting to go once more is not held for good
// when the service stops meanwhile: its caller hears that the service
// stopped, and nothing reaches the register.
TEST_F(ScriptedRegisterTest, ATaskHeldBehindASaleWaitingToGoOnceMoreEndsWhenTheServiceStops)
{
    // The pause before the sale's second run outlasts the test.
    kkt->dispatcher()->setDeliveryRetry(3, 600000);
    QObject hooks;
    int closeHeld = 0;
    QObject::connect(scripted(), &Kkt::IDevice::_taskExecuted, &hooks,
                     [&](const QSharedPointer<Kkt::ITask>& task, const QJsonDocument&, int code, const QString&) {
                         closeHeld += task->type == Kkt::CloseShift && code == Kkt::AnswerCode::GateHeld ? 1 : 0;
                     });
    notSentNext();
    const QFuture<void> sale = fiscal->standardSell(addReceipt(QStringLiteral("72")), {{"type", true}});
    ASSERT_TRUE(waitUntil([&] { return script().failNext == 0; }));
    const QFuture<void> behind = closeShift();
    ASSERT_TRUE(waitUntil([&] { return closeHeld > 0; })) << "the shift close waits for the sale";

    stopServices();
    EXPECT_EQ(failureOf(behind), KktTexts::tr(KktTexts::ServiceStopped) + QStringLiteral(" / "));
    EXPECT_TRUE(script().executed.isEmpty());
}

TEST_F(ScriptedRegisterTest, ATaskThatReachedTheRegisterIsNotSentAgainWhenItsAnswerFails)
{
    const int before = script().connectAttempts;
    script().failNext = 1;
    script().failCode = -3;
    script().failText = QStringLiteral("Связь потеряна");
    EXPECT_EQ(deposit(100), QStringLiteral("Связь потеряна"));
    flushJournal();
    EXPECT_EQ(script().connectAttempts, before);
    EXPECT_EQ(column(QStringLiteral("SELECT error_code || ':' || is_completed FROM kkt_task")), QStringList{"-3:0"});
}

TEST_F(ScriptedRegisterTest, RepetitionCompletesTheRowOnceAndNeverSendsACompletedTask)
{
    script().failNext = 2;
    EXPECT_EQ(deposit(100), QStringLiteral("Ошибка ККТ"));
    flushJournal();
    const QString row = column(QStringLiteral("SELECT uuid FROM kkt_task")).value(0);
    ASSERT_FALSE(row.isEmpty());
    const qint64 outboxBefore = count(QStringLiteral("sync"), QStringLiteral("name = 'kkt_task'"));

    // The register refuses the first repetition: the row stays failed.
    EXPECT_EQ(repeat(row), QStringList({"Не удалось повторить задачу", "Ошибка ККТ"}));
    EXPECT_EQ(column(QStringLiteral("SELECT is_completed FROM kkt_task")), QStringList{"0"});
    // It takes the second: one document, one completed row with the answer
    // and without the error of the first execution.
    EXPECT_EQ(repeat(row), QStringList{"false"});
    EXPECT_EQ(script().executed, QStringList{"Custom"});
    EXPECT_EQ(column(QStringLiteral("SELECT is_completed || ':' || COALESCE(error_code, 0) || ':' || "
                                    "COALESCE(error_message, '') FROM kkt_task")),
              QStringList{"1:0:"});
    EXPECT_EQ(count(QStringLiteral("kkt_task")), 1);
    EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = 'kkt_task'")), outboxBefore + 1);
    // Once completed, never again.
    EXPECT_EQ(repeat(row).value(1), QStringLiteral("Задача уже выполнена, повторная отправка создала бы второй документ"));
    EXPECT_EQ(script().executed, QStringList{"Custom"});
    EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);
}

TEST_F(ScriptedRegisterTest, ARepetitionUnderWayIsNotStartedTwice)
{
    script().failNext = 1;
    deposit(100);
    flushJournal();
    const QString row = column(QStringLiteral("SELECT uuid FROM kkt_task")).value(0);
    reload(env->kktTaskModel);
    script().hold = true;
    JsCallback first;
    kkt->repeatTaskByUuid(row, first.function);
    ASSERT_TRUE(waitUntil([&] { return scripted()->holding(); }));
    JsCallback second;
    kkt->repeatTaskByUuid(row, second.function);
    ASSERT_TRUE(waitUntil([&] { return second.callCount() == 1; }));
    EXPECT_EQ(second.last(), QStringList({"Не удалось повторить задачу", "Задача уже повторяется"}));
    script().hold = false;
    scripted()->release();
    ASSERT_TRUE(waitUntil([&] { return first.callCount() == 1; }));
    EXPECT_EQ(first.last(), QStringList{"false"});
    EXPECT_EQ(script().executed, QStringList{"Custom"});
}

TEST_F(ScriptedRegisterTest, RowsFromElsewhereAreCheckedBeforeTheyAreSent)
{
    const struct
    {
        const char* body;
        const char* reason;
    } cases[] = {
        {R"({"type":"eraseFiscalStorage"})", "Неизвестный тип задания \"eraseFiscalStorage\""},
        {R"({"type":"cashIn","operator":{"name":"X"}})", "Поле \"cashSum\" задания \"cashIn\" отсутствует или неверного типа"},
        {R"({"type":"sell","operator":{},"items":[{"price":1,"quantity":2,"amount":5}],"payments":[{"type":"0","sum":5}],"taxationType":"osn","total":5})",
         "Сумма позиции неверная"},
        {"not json", "В задании нет типа (\"type\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const QString row = newUuid();
        insertRow(QStringLiteral("kkt_task"), {{"uuid", row}, {"kkt_uuid", reg}, {"kkt_name", "Касса"}, {"name", "Custom"},
                                              {"body", c.body}, {"is_completed", 0}, {"created_at", 1}});
        EXPECT_EQ(repeat(row), QStringList({"Не удалось повторить задачу", QString::fromUtf8(c.reason)}));
    }
    EXPECT_TRUE(script().executed.isEmpty());
}

// A failed row of a receipt's sale that names no receipt (synchronised from
// another terminal, or left by a store older than the receipt links) is not
// sent again from the journal: it would be checked against no receipt's
// record and store none. A row of a task that is no receipt's sale repeats.
TEST_F(ScriptedRegisterTest, ASaleRowThatNamesNoReceiptIsNotRepeated)
{
    // The bodies the register took: a sale and a deposit of this terminal.
    ASSERT_EQ(sell(addReceipt(QStringLiteral("31"))), QString());
    ASSERT_EQ(deposit(5000), QString());
    flushJournal();
    const struct
    {
        const char* name;
        const char* recordedAs; // the row whose body it carries
        const char* answer;     // what the screen hears ("false": repeated)
    } cases[] = {
        {"Sell", "Sell", "Нельзя повторить: чек этой продажи не найден на терминале; проведите чек заново из заказа"},
        {"SellReturn", "Sell", "Нельзя повторить: чек этой продажи не найден на терминале; проведите чек заново из заказа"},
        {"CashIn", "CashIn", "false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString body = column(QStringLiteral("SELECT body FROM kkt_task WHERE name = ? AND is_completed = 1"),
                                    {QString::fromUtf8(c.recordedAs)})
                                 .value(0);
        ASSERT_FALSE(body.isEmpty());
        const QString row = newUuid();
        insertRow(QStringLiteral("kkt_task"), {{"uuid", row}, {"kkt_uuid", reg}, {"kkt_name", "Касса"},
                                              {"name", c.name}, {"body", body}, {"is_completed", 0},
                                              {"error_code", 7}, {"error_message", "Ошибка ККТ"}, {"created_at", 1}});
        const qsizetype before = script().executed.size();
        const QStringList answer = repeat(row);
        const bool repeated = QString::fromUtf8(c.answer) == QLatin1String("false");
        if (repeated) {
            EXPECT_EQ(answer, QStringList{"false"});
            EXPECT_EQ(script().executed.size(), before + 1);
        } else {
            EXPECT_EQ(answer.value(1), QString::fromUtf8(c.answer));
            EXPECT_EQ(script().executed.size(), before) << "sent without its receipt";
        }
        EXPECT_EQ(count(QStringLiteral("receipt_fiscal")), 1);
    }
}

TEST_F(ScriptedRegisterTest, ARegisterRemovedWhileASaleRunsStillHasItsFiscalDataStored)
{
    script().hold = true;
    const Receipt receipt = addReceipt(QStringLiteral("22"));
    QFuture<void> sale = fiscal->standardSell(receipt, {{"type", true}});
    ASSERT_TRUE(waitUntil([&] { return scripted() && scripted()->holding(); }));
    ScriptedRegister* held = scripted();
    JsCallback removed;
    kkt->remove(reg, removed.function);
    ASSERT_TRUE(waitUntil([&] { return removed.callCount() == 1; }));
    EXPECT_EQ(removed.last(), QStringList{"false"});
    EXPECT_EQ(kkt->deviceCount(), 0);
    held->release();
    ASSERT_TRUE(waitFor(sale, 30000));
    sale.waitForFinished(); // no failure
    EXPECT_EQ(column(QStringLiteral("SELECT kkt_total || ':' || kkt_doc_sign FROM receipt_fiscal")),
              QStringList{"85000:1234567890"});
}

// A sale the register made is stored whatever total its answer states: to
// the kopeck (beyond what 32 bits count too), one beyond any register's (a
// broken answer) as none, never as a cut number.
TEST_F(ScriptedRegisterTest, ASaleIsStoredWithTheTotalItsAnswerStatesOrNoneWhenNoRecordHoldsIt)
{
    const struct
    {
        double units;
        const char* stored;
    } cases[] = {{850.004, "85000"}, {21474836.47, "2147483647"}, {21474836.48, "2147483648"},
                 {1e300, "0"}, {-1e300, "0"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        script().answeredTotal = c.units;
        const Receipt receipt = addReceipt(QString::number(30 + n++));
        QFuture<void> sale = fiscal->standardSell(receipt, {{"type", true}});
        ASSERT_TRUE(waitFor(sale, 30000));
        sale.waitForFinished(); // no failure
        flushJournal();
        EXPECT_EQ(column(QStringLiteral("SELECT kkt_total || ':' || kkt_doc_sign FROM receipt_fiscal WHERE receipt_uuid = ?"),
                         {receipt.uuid}),
                  QStringList{QStringLiteral("%1:1234567890").arg(QLatin1String(c.stored))});
    }
}

TEST_F(ScriptedRegisterTest, AReturnPrintsTheNumberOfItsOwnOrder)
{
    PointConfig point = env->pointConfig.value();
    point.is_print_order_number_on_fiscal = true;
    env->pointConfig.setValue(point);
    Order shown;
    shown.uuid = newUuid();
    shown.number = QStringLiteral("99");
    env->currentOrder.setValue(shown);
    const Receipt sold = addReceipt(QStringLiteral("42"));
    const Receipt returned = addReceipt(QStringLiteral("42"), 0, Receipt::TYPE_RETURN);
    store.exec(QStringLiteral("UPDATE receipt SET order_uuid = ? WHERE uuid = ?"), {sold.order_uuid, returned.uuid});
    Receipt returnReceipt = returned;
    returnReceipt.order_uuid = sold.order_uuid;
    ASSERT_TRUE(waitFor(fiscal->standardSellReturn(returnReceipt, sold, {}), 30000));
    ASSERT_EQ(script().tasks.size(), 1);
    const auto& task = static_cast<const Kkt::SellTask&>(*script().tasks.first());
    EXPECT_EQ(task.name(), QStringLiteral("SellReturn"));
    QStringList lines;
    for (const Printing::DocText* text : task.preItems)
        lines << text->text;
    EXPECT_EQ(lines, QStringList({"\n", "ЗАКАЗ №42", "\n"}));
    EXPECT_EQ(column(QStringLiteral("SELECT type FROM receipt_fiscal")), QStringList{"sellReturn"});
}

} // namespace
