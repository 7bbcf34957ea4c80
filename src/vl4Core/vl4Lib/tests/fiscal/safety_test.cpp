// The fiscal service never stalls, never records a fiscal document twice and
// never loses a queued sale:
// - sales side by side, more of them than the global pool has threads, all
//   finish and are stored;
// - whatever point between the register's answer and the end of its queue
//   row a kill hit, the next start leaves one fiscal row (and one outbox row)
//   per document; a task cut off before its answer gets a journal row with
//   its body and its receipt;
// - a queued task taken up after a restart waits for a register that is
//   still booting, however long, and reaches it once; a person may cancel it,
//   and its journal row keeps the reason;
// - a reload of the register list keeps the register's device object, and a
//   register another terminal removed still journals the task it ends.

#include "salefixture.h"

#include "devices/kkt/tasks/cashintask.h"
#include "devices/kkt/tasks/customtask.h"
#include "models/kkttaskmodel.h"
#include "services/kkt/answerparsers.h"
#include "services/kkt/dispatchmarks.h"
#include "services/kkt/kkttexts.h"
#include "services/kkt/taskcodec.h"

#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>

namespace {

class FiscalSafety : public SaleFixture
{
protected:
    static ScriptedRegister::Script& script() { return ScriptedRegister::script(); }

    // A queue row as an earlier run left it: a cash deposit of `sum` whose
    // outcome the fiscal data handler stores for `receipt` (none: a plain deposit).
    QString queueRow(const QString& reg, int sum, int state, const QString& receipt,
                     const QJsonObject& answer = {}, int family = 0)
    {
        const QString entry = newUuid();
        const Kkt::CashInTask task(sum, QStringLiteral("Иванов"), QStringLiteral("770000000001"));
        const QJsonObject context =
            receipt.isEmpty() ? QJsonObject()
                              : QJsonObject{{"handler", "receipt_fiscal"}, {"receipt_uuid", receipt},
                                            {"fiscal_type", "sell"},       {"family", family},
                                            {"kkt_uuid", reg}};
        insertRow(QStringLiteral("kkt_task_queue"),
                  {{"uuid", entry}, {"kkt_uuid", reg}, {"task", QString::fromUtf8(Kkt::TaskCodec::formText(task))},
                   {"context", QString::fromUtf8(QJsonDocument(context).toJson(QJsonDocument::Compact))},
                   {"state", state},
                   {"answer", answer.isEmpty() ? QVariant() : QString::fromUtf8(QJsonDocument(answer).toJson())},
                   {"created_at", 1}, {"updated_at", 1}});
        return entry;
    }

    // The answer form a queue row keeps: document `number`, its sign, 850 in all.
    static QJsonObject answerForm(int number)
    {
        const QJsonObject fiscal{{"fiscalDocumentNumber", number}, {"fiscalDocumentSign", "1234567890"},
                                 {"fiscalReceiptNumber", 1},       {"shiftNumber", 3},
                                 {"total", 850}};
        return {{"deviceName", "Касса"}, {"answer", QJsonObject{{"fiscalParams", fiscal}}}, {"errorCode", 0}, {"error", ""}};
    }

    // A new service on the store as it stands (a restart).
    void restart(int registers)
    {
        newService();
        startRegisters(registers);
    }

    // The service of a restart, its registers not yet started; the pause
    // between the offers of a task taken up starts at `pauseMs`.
    void newService(int pauseMs = 10)
    {
        fiscal.reset();
        kkt.reset();
        kkt = std::make_unique<Kkt::Service>(env.get());
        kkt->dispatcher()->setDeliveryRetry(3, pauseMs);
        kkt->dispatcher()->setLongestRetryPause(qMax(40, pauseMs));
        fiscal = std::make_unique<FiscalKktService>(env.get(), kkt.get(), nullptr, nullptr);
    }

    // The register holds every task it gets from now on; `held` counts them.
    void holdTasks()
    {
        script().hold = true;
        script().onHeld = [this](const QSharedPointer<Kkt::ITask>&) { ++held; };
    }

    static QList<int> deposited() { return ScriptedRegister::depositedSums(); }

    int held = 0;
};

TEST_F(FiscalSafety, TwiceAsManySalesAsPoolThreadsAllFinishAndAreStored)
{
    addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    startRegisters(1);
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(2);
    QList<QFuture<void>> sales;
    for (int at = 0; at < 2 * pool->maxThreadCount(); ++at)
        sales << fiscal->standardSell(addReceipt(QString::number(30 + at)), {{"type", true}});
    bool finished = true;
    for (QFuture<void>& sale : sales)
        finished = waitFor(sale, 30000) && finished;
    pool->setMaxThreadCount(threads);
    ASSERT_TRUE(finished) << "the sales stalled";
    for (QFuture<void>& sale : sales)
        sale.waitForFinished(); // no failure
    flushJournal();
    EXPECT_EQ(count(QStringLiteral("receipt_fiscal")), 4);
    EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = 'receipt_fiscal'")), 4);
    EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);
}

// What a kill leaves between the register's answer and the end of the queue
// row, and what the next start makes of it.
TEST_F(FiscalSafety, AKillAtAnyStepAfterTheAnswerLeavesOneFiscalRowPerDocument)
{
    struct Case
    {
        const char* point;
        int state;            // of the queue row; -1: the row went
        bool answerKept;      // the row holds the answer
        bool fiscalStored;    // the fiscal row and its outbox row were committed
        int fiscalRows;       // after the restart
        const char* journal;  // the journal row after the restart ("" none)
    };
    // Without the counter the register had before the send, the register's
    // last document cannot be told to be the task's: a person checks it.
    const QList<Case> cases{
        {"answer come, nothing stored", 1, false, false, 0, "0:-15"},
        {"answer kept with the row", 2, true, false, 1, ""},
        {"fiscal data stored, row not yet retired", 2, true, true, 1, ""},
        {"row retired", -1, false, true, 1, ""},
    };
    const QString reg = addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    kkt.reset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        for (const char* table : {"kkt_task_queue", "receipt_fiscal", "sync", "kkt_task"})
            store.exec(QStringLiteral("DELETE FROM `%1`").arg(QLatin1String(table)));
        const QString receipt = newUuid();
        if (c.state >= 0)
            queueRow(reg, 101, c.state, receipt, c.answerKept ? answerForm(5) : QJsonObject());
        if (c.fiscalStored) {
            const QString fiscalUuid = newUuid();
            insertRow(QStringLiteral("receipt_fiscal"),
                      {{"uuid", fiscalUuid}, {"receipt_uuid", receipt}, {"type", "sell"}, {"kkt_doc_number", 5},
                       {"kkt_doc_sign", "1234567890"}, {"kkt_total", 85000}, {"created_at", 1}, {"updated_at", 1}});
            insertRow(QStringLiteral("sync"), {{"uuid", newUuid()}, {"entity_uuid", fiscalUuid}, {"name", "receipt_fiscal"},
                                               {"body", "{}"}, {"is_sync", 0}, {"updated_at", 1}});
        }
        restart(1);
        ASSERT_TRUE(waitUntil([&] {
            flushJournal();
            return count(QStringLiteral("kkt_task_queue"), QStringLiteral("state IN (0, 1, 2)")) == 0;
        }));
        // Flagged for a check (kept until a person resolves it), or gone.
        EXPECT_EQ(count(QStringLiteral("kkt_task_queue"), QStringLiteral("state = 3")), *c.journal ? 1 : 0);
        EXPECT_EQ(count(QStringLiteral("receipt_fiscal"), QStringLiteral("receipt_uuid = ?"), {receipt}), c.fiscalRows);
        EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = 'receipt_fiscal'")), c.fiscalRows);
        EXPECT_TRUE(deposited().isEmpty()) << "sent again";
        const QStringList journal = column(
            QStringLiteral("SELECT is_completed || ':' || COALESCE(error_code, 0) FROM kkt_task"));
        EXPECT_EQ(journal.join(QLatin1Char(',')), QString::fromLatin1(c.journal));
        if (*c.journal) {
            // The row keeps what was asked of the register and names the receipt.
            const QStringList row = column(QStringLiteral("SELECT body FROM kkt_task UNION ALL "
                                                          "SELECT error_message FROM kkt_task"));
            ASSERT_EQ(row.size(), 2);
            EXPECT_TRUE(row[0].contains(QStringLiteral("101"))) << row[0].toStdString();
            EXPECT_TRUE(row[1].contains(receipt)) << row[1].toStdString();
        }
        kkt.reset();
        fiscal.reset();
    }
}

// A kept answer whose task names a register family no driver here knows (a
// row of another program's version, or spoiled) is read as no family's: the
// receipt keeps a record (it was at the register, and is never sold again),
// flagged with the family's number for a person to check; nothing is sent
// again.
TEST_F(FiscalSafety, AKeptAnswerOfAnUnknownFamilyIsStoredFlaggedAndNeverReadAsAnotherFamilys)
{
    const QString reg = addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    kkt.reset();
    const QString receipt = newUuid();
    queueRow(reg, 101, 2, receipt, answerForm(5), 9);
    restart(1);
    ASSERT_TRUE(waitUntil([&] {
        flushJournal();
        return count(QStringLiteral("kkt_task_queue"), QStringLiteral("state IN (0, 1, 2)")) == 0;
    }));
    EXPECT_EQ(count(QStringLiteral("receipt_fiscal"), QStringLiteral("receipt_uuid = ?"), {receipt}), 1);
    // Document 5 of the answer is not taken as any family's reading.
    EXPECT_EQ(count(QStringLiteral("receipt_fiscal"), QStringLiteral("kkt_doc_number = 5")), 0);
    EXPECT_TRUE(deposited().isEmpty()) << "sent again";
    // The row stays for a person's check, saying why.
    const QStringList flagged = column(QStringLiteral("SELECT answer FROM kkt_task_queue WHERE state = 4"));
    ASSERT_EQ(flagged.size(), 1);
    EXPECT_TRUE(flagged.first().contains(Kkt::unknownFamilyText(9))) << flagged.first().toStdString();
}

// The journal row of a sale's execution whose end never reached the store (a
// full disk refused it, or the program stopped between the answer and that
// write) is ended with the answer by the outcome's transaction, and goes to
// the outbox; a row that has its end keeps it.
TEST_F(FiscalSafety, ARunsJournalRowLeftOpenIsEndedWithTheAnswerItsOutcomeStores)
{
    const struct
    {
        const char* name;
        bool ended; // the row's own end was stored
        const char* journal;
    } cases[] = {
        {"its end lost", false, "1:0:1234567890"},
        {"its end stored", true, "1:0:its own answer"},
    };
    const QString reg = addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    kkt.reset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"kkt_task_queue", "receipt_fiscal", "sync", "kkt_task"})
            store.exec(QStringLiteral("DELETE FROM `%1`").arg(QLatin1String(table)));
        const QString receipt = newUuid();
        const QString entry = queueRow(reg, 101, 2, receipt, answerForm(5));
        const QString run = newUuid();
        QVariantMap row{{"uuid", run},         {"kkt_uuid", reg},  {"kkt_name", "Касса"}, {"name", "CashIn"},
                        {"body", "{}"},        {"is_completed", 0}, {"created_at", 1},     {"updated_at", 1}};
        if (c.ended) {
            row.insert({{"answer", "its own answer"}, {"is_completed", 1}, {"error_code", 0}, {"completed_at", 2}});
        }
        insertRow(QStringLiteral("kkt_task"), row);
        store.exec(QStringLiteral("UPDATE kkt_task_queue SET journal_uuid = '%1' WHERE uuid = '%2'").arg(run, entry));
        restart(1);
        ASSERT_TRUE(waitUntil([&] {
            flushJournal();
            return count(QStringLiteral("kkt_task_queue"), QStringLiteral("state IN (0, 1, 2)")) == 0;
        }));
        EXPECT_EQ(count(QStringLiteral("receipt_fiscal"), QStringLiteral("receipt_uuid = ?"), {receipt}), 1);
        EXPECT_TRUE(deposited().isEmpty()) << "sent again";
        const QStringList journal = column(QStringLiteral(
            "SELECT is_completed || ':' || COALESCE(error_code, 0) || ':' || "
            "CASE WHEN answer LIKE '%1234567890%' THEN '1234567890' ELSE answer END "
            "FROM kkt_task WHERE completed_at IS NOT NULL"));
        EXPECT_EQ(journal.join(QLatin1Char(',')), QString::fromLatin1(c.journal));
        EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = 'kkt_task' AND entity_uuid = ?"), {run}),
                  c.ended ? 0 : 1);
        kkt.reset();
        fiscal.reset();
    }
}

// A queue row whose context (its receipt, its handlers) cannot be read is
// neither sent nor stored blind after a restart: its outcome could not be
// stored as the task asked, so a person checks the register; an answer the
// row holds stays with it.
TEST_F(FiscalSafety, ARowWhoseContextCannotBeReadIsFlaggedNeitherSentNorStored)
{
    const struct
    {
        const char* name;
        int state;
        const char* context;
    } cases[] = {
        {"queued, cut short", 0, R"({"handler":"receipt_fiscal","receipt_uu)"},
        {"queued, its receipt a number", 0, R"({"handler":"receipt_fiscal","receipt_uuid":7})"},
        {"sent, not an object", 1, R"(["receipt_fiscal"])"},
        {"answered, cut short", 2, R"({"handler":)"},
    };
    const QString reg = addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    kkt.reset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"kkt_task_queue", "receipt_fiscal", "kkt_task"})
            store.exec(QStringLiteral("DELETE FROM `%1`").arg(QLatin1String(table)));
        const Kkt::CashInTask task(101, QStringLiteral("Иванов"), QStringLiteral("770000000001"));
        const QString entry = newUuid();
        insertRow(QStringLiteral("kkt_task_queue"),
                  {{"uuid", entry}, {"kkt_uuid", reg}, {"task", QString::fromUtf8(Kkt::TaskCodec::formText(task))},
                   {"context", QString::fromUtf8(c.context)}, {"state", c.state},
                   {"answer", c.state == 2 ? QString::fromUtf8(QJsonDocument(answerForm(5)).toJson()) : QVariant()},
                   {"created_at", 1}, {"updated_at", 1}});
        restart(1);
        ASSERT_TRUE(waitUntil([&] {
            flushJournal();
            return count(QStringLiteral("kkt_task_queue"), QStringLiteral("state = 3")) == 1;
        }));
        EXPECT_TRUE(deposited().isEmpty()) << "sent";
        EXPECT_EQ(count(QStringLiteral("receipt_fiscal")), 0);
        const QStringList journal =
            column(QStringLiteral("SELECT COALESCE(error_code, 0) || ':' || error_message FROM kkt_task"));
        ASSERT_EQ(journal.size(), 1);
        EXPECT_TRUE(journal[0].startsWith(QStringLiteral("-15:"))) << journal[0].toStdString();
        EXPECT_TRUE(journal[0].contains(QStringLiteral("данные задания в очереди не прочитаны"))) << journal[0].toStdString();
        if (c.state == 2) {
            const QStringList kept = column(QStringLiteral("SELECT answer FROM kkt_task_queue"));
            ASSERT_EQ(kept.size(), 1);
            EXPECT_TRUE(kept[0].contains(QStringLiteral("1234567890"))) << kept[0].toStdString();
        }
        kkt.reset();
        fiscal.reset();
    }
}

// Whether a receipt may be sold is one question: what the store's rows tell
// (its fiscal record, its tasks in the queue in any state), and the tasks of
// this run; every state but free refuses the sale with the text of why.
TEST_F(FiscalSafety, AReceiptsStateTellsWhetherItMaySellAndWhy)
{
    using State = Kkt::TaskDispatcher::ReceiptState;
    const struct
    {
        const char* name;
        QVariant queueState; // of its row in the queue; null: none
        bool fiscal;         // it has its fiscal record
        State expected;
    } cases[] = {
        {"nothing of it", QVariant(), false, State::Free},
        {"queued", 0, false, State::Queued},
        {"sent", 1, false, State::OnRegister},
        {"answered, its outcome not stored", 2, false, State::OnRegister},
        {"a state no run writes", QStringLiteral("sent"), false, State::OnRegister},
        {"flagged for a check", 3, false, State::AwaitingCheck},
        {"stored, found wrong", 4, true, State::Fiscalised},
        {"fiscalised", QVariant(), true, State::Fiscalised},
    };
    const QString reg = addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    startRegisters(1);
    int number = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"kkt_task_queue", "receipt_fiscal", "kkt_task"})
            store.exec(QStringLiteral("DELETE FROM `%1`").arg(QLatin1String(table)));
        const Receipt receipt = addReceipt(QString::number(++number));
        if (!c.queueState.isNull()) {
            const QString entry = queueRow(reg, 101, 0, receipt.uuid);
            store.exec(QStringLiteral("UPDATE kkt_task_queue SET state = ? WHERE uuid = ?"), {c.queueState, entry});
        }
        if (c.fiscal)
            insertRow(QStringLiteral("receipt_fiscal"),
                      {{"uuid", newUuid()}, {"receipt_uuid", receipt.uuid}, {"type", "sell"}, {"kkt_doc_number", 5},
                       {"kkt_doc_sign", "1234567890"}, {"kkt_total", 85000}, {"created_at", 1}, {"updated_at", 1}});
        QFuture<State> read =
            QtConcurrent::run([uuid = receipt.uuid] { return Kkt::TaskDispatcher::storedReceiptState(uuid); });
        ASSERT_TRUE(waitFor(read));
        EXPECT_EQ(int(read.result()), int(c.expected));
        // No task of this run adds to it (the rows came after the start).
        EXPECT_EQ(int(kkt->dispatcher()->receiptState(receipt.uuid, read.result())), int(c.expected));
        const QString refusal = Kkt::TaskDispatcher::sellRefusal(c.expected, QStringLiteral("чек заказа №%1").arg(number));
        EXPECT_EQ(refusal.isEmpty(), c.expected == State::Free);
        if (c.expected != State::Free) {
            const QString failure = sell(receipt);
            EXPECT_TRUE(failure.contains(refusal)) << failure.toStdString();
            EXPECT_TRUE(refusal.contains(QStringLiteral("№%1").arg(number))) << refusal.toStdString();
        }
    }
    EXPECT_TRUE(deposited().isEmpty()) << "a refused receipt reached the register";
}

// A sale of this run is in the receipt's state before its row is in the
// store, while it waits on the register, and until its record is stored.
TEST_F(FiscalSafety, ASaleUnderWayHoldsItsReceiptUntilItsRecordIsStored)
{
    using State = Kkt::TaskDispatcher::ReceiptState;
    addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    startRegisters(1);
    holdTasks();
    const Receipt first = addReceipt(QStringLiteral("71"));
    const Receipt other = addReceipt(QStringLiteral("72"));
    const QFuture<void> sold = fiscal->standardSell(first, {{"type", true}});
    ASSERT_TRUE(waitUntil([&] { return held == 1; }));
    const State during = kkt->dispatcher()->receiptState(first.uuid);
    EXPECT_TRUE(during == State::Queued || during == State::OnRegister) << int(during);
    EXPECT_EQ(int(kkt->dispatcher()->receiptState(other.uuid)), int(State::Free));
    const QString again = sell(first);
    EXPECT_TRUE(again.contains(QStringLiteral("он уже передан на ККТ"))) << again.toStdString();
    script().hold = false;
    ASSERT_TRUE(waitUntil([&] {
        for (ScriptedRegister* running : script().instances) {
            if (running->holding())
                running->release();
        }
        return sold.isFinished();
    }));
    EXPECT_TRUE(failureOf(sold).isEmpty()) << failureOf(sold).toStdString();
    flushJournal();
    QFuture<State> read = QtConcurrent::run([uuid = first.uuid] { return Kkt::TaskDispatcher::storedReceiptState(uuid); });
    ASSERT_TRUE(waitFor(read));
    EXPECT_EQ(int(kkt->dispatcher()->receiptState(first.uuid, read.result())), int(State::Fiscalised));
    EXPECT_EQ(count(QStringLiteral("receipt_fiscal"), QStringLiteral("receipt_uuid = ?"), {first.uuid}), 1);
}

TEST_F(FiscalSafety, AQueuedTaskWaitsForABootingRegisterAndReachesItOnce)
{
    const QString reg = addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    kkt.reset();
    for (int sum : {101, 102, 103})
        queueRow(reg, sum, 0, QString());
    // Far more refusals than a live sale's deliveries try.
    script().refuseConnections = 40;
    restart(1);
    ASSERT_TRUE(waitUntil(
        [&] {
            if (Kkt::IDevice* booting = device(reg))
                booting->setConnectRetryDelay(1);
            flushJournal();
            return count(QStringLiteral("kkt_task_queue")) == 0;
        },
        60000));
    EXPECT_EQ(script().refuseConnections, 0);
    QList<int> sums = deposited();
    std::sort(sums.begin(), sums.end());
    EXPECT_EQ(sums, (QList<int>{101, 102, 103}));
}

// A task its caller gives up while its register cannot be reached (a check
// cancelled on the register form) ends with the answer of its delivery and
// is never delivered again, so the register is free at once; one not given
// up is delivered again.
TEST_F(FiscalSafety, AGivenUpTaskIsNotDeliveredAgain)
{
    const QString reg = addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    script().refuseConnections = 1000000;
    startRegisters(1);
    Kkt::IDevice* unreachable = device(reg);
    ASSERT_NE(unreachable, nullptr);
    unreachable->setConnectRetryDelay(1);
    ASSERT_TRUE(waitUntil([&] { return unreachable->isIdle() && !unreachable->isConnected(); }, 30000));
    QList<int> attempts;
    for (const bool givenUp : {false, true}) {
        SCOPED_TRACE(givenUp);
        script().connectAttempts = 0;
        const auto check = QSharedPointer<Kkt::CustomTask>::create(
            QStringLiteral("Print"), QJsonObject{{QStringLiteral("type"), QStringLiteral("nonFiscal")}});
        const QFuture<Kkt::IDevice::PromiseAnswer> answer = kkt->dispatcher()->submit(reg, check);
        if (givenUp)
            kkt->dispatcher()->giveUp(check);
        ASSERT_TRUE(waitFor(answer, 30000));
        EXPECT_EQ(answer.result().errorCode, Kkt::TaskDispatcher::NotDeliveredCode);
        attempts << script().connectAttempts;
        EXPECT_FALSE(unreachable->hasPendingTasks()) << "the register is free once the answer came";
    }
    EXPECT_LT(attempts[1], attempts[0]) << "connection attempts with and without the task given up: "
                                        << attempts[0] << ", " << attempts[1];
    script().refuseConnections = 0;
}

TEST_F(FiscalSafety, AQueuedTaskIsCancelledOnlyWithAReasonAndNeverSent)
{
    const QString reg = addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    kkt.reset();
    const QString entry = queueRow(reg, 101, 0, newUuid());
    script().refuseConnections = 1000000;
    restart(1);
    ASSERT_TRUE(waitUntil([&] { return script().connectAttempts > 4; }));

    JsCallback noReason;
    kkt->cancelQueuedTask(entry, QStringLiteral("  "), noReason.function);
    ASSERT_TRUE(waitUntil([&] { return noReason.callCount() == 1; }));
    EXPECT_EQ(noReason.last().value(0), QStringLiteral("Не удалось отменить задание"));
    EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 1);

    JsCallback cancelled;
    kkt->cancelQueuedTask(entry, QStringLiteral("ККТ списана"), cancelled.function);
    ASSERT_TRUE(waitUntil([&] { return cancelled.callCount() == 1; }));
    EXPECT_EQ(cancelled.last(), QStringList{"false"});
    flushJournal();
    EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);
    EXPECT_EQ(column(QStringLiteral("SELECT COALESCE(error_code, 0) || ':' || error_message FROM kkt_task")),
              QStringList{"-13:Отменено пользователем: ККТ списана"});
    EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = 'kkt_task'")), 1);

    // The register comes back: the cancelled task never reaches it.
    script().refuseConnections = 0;
    JsCallback again;
    kkt->cancelQueuedTask(entry, QStringLiteral("ещё раз"), again.function);
    ASSERT_TRUE(waitUntil([&] { return again.callCount() == 1; }));
    EXPECT_EQ(again.last().value(0), QStringLiteral("Не удалось отменить задание"));
    kkt->updateStatuses();
    ASSERT_TRUE(waitUntil([&] { return device(reg)->isConnected() && device(reg)->isIdle(); }));
    settle();
    EXPECT_TRUE(deposited().isEmpty());
}

// A cancelled task that never reached its register ends when its
// cancellation is committed, wherever it waited: held at the gate behind a
// sale going once more, or taken up after a restart and waiting for its next
// offer to a register not reached. Its caller hears the cancellation, its
// receipt is free at once, and the register never gets it.
TEST_F(FiscalSafety, ACancelledTaskWaitingForItsRegisterEndsWhenItsCancellationIsCommitted)
{
    const QString reg = addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    QObject hooks;
    int gateHeld = 0;
    int undelivered = 0;
    // What a case leaves waiting: its queue entry, its receipt and its caller
    // (none for a task taken up after a restart).
    struct Waiting
    {
        QString entry;
        QString receipt;
        QFuture<void> caller;
    };
    const struct
    {
        const char* name;
        std::function<Waiting()> wait;
    } cases[] = {
        {"held behind a sale going once more",
         [&] {
             restart(1);
             // The pause before the first sale's second run outlasts the test.
             kkt->dispatcher()->setDeliveryRetry(3, 600000);
             QObject::connect(device(reg), &Kkt::IDevice::_taskExecuted, &hooks,
                              [&](const QSharedPointer<Kkt::ITask>&, const QJsonDocument&, int code, const QString&) {
                                  gateHeld += code == Kkt::AnswerCode::GateHeld ? 1 : 0;
                              });
             script().failNext = 1;
             script().failCode = Kkt::AnswerCode::NotSent;
             (void)fiscal->standardSell(addReceipt(QStringLiteral("81")), {{"type", true}});
             EXPECT_TRUE(waitUntil([&] { return script().failNext == 0; }));
             gateHeld = 0; // the first sale's own wait for the register's question
             const Receipt behind = addReceipt(QStringLiteral("82"));
             const QFuture<void> sale = fiscal->standardSell(behind, {{"type", true}});
             EXPECT_TRUE(waitUntil([&] { return gateHeld > 0; })) << "the second sale waits for the first";
             return Waiting{column(QStringLiteral("SELECT uuid FROM kkt_task_queue "
                                                  "WHERE json_extract(context, '$.receipt_uuid') = ?"),
                                   {behind.uuid})
                                .value(0),
                            behind.uuid, sale};
         }},
        {"taken up after a restart, waiting for its next offer",
         [&] {
             kkt.reset();
             const Receipt receipt = addReceipt(QStringLiteral("83"));
             const QString entry = queueRow(reg, 101, 0, receipt.uuid);
             script().refuseConnections = 1000000;
             // The pause before its next offer outlasts the test.
             newService(600000);
             QObject::connect(kkt->dispatcher(), &Kkt::TaskDispatcher::notDelivered, &hooks, [&] { ++undelivered; });
             startRegisters(1);
             EXPECT_TRUE(waitUntil([&] {
                 if (Kkt::IDevice* unreachable = device(reg))
                     unreachable->setConnectRetryDelay(1);
                 return undelivered > 0;
             }));
             return Waiting{entry, receipt.uuid, {}};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"kkt_task_queue", "receipt_fiscal", "kkt_task"})
            store.exec(QStringLiteral("DELETE FROM `%1`").arg(QLatin1String(table)));
        script().executed.clear();
        const Waiting waiting = c.wait();
        ASSERT_FALSE(waiting.entry.isEmpty());
        EXPECT_EQ(int(kkt->dispatcher()->receiptState(waiting.receipt)),
                  int(Kkt::TaskDispatcher::ReceiptState::Queued));

        const QFuture<void> cancelled = kkt->dispatcher()->cancel(waiting.entry, QStringLiteral("гость ушёл"), UserId);
        EXPECT_EQ(failureOf(cancelled), QString());
        // Right at the commit: the receipt may be sold again.
        EXPECT_EQ(int(kkt->dispatcher()->receiptState(waiting.receipt)),
                  int(Kkt::TaskDispatcher::ReceiptState::Free));
        if (waiting.caller.isValid()) {
            EXPECT_EQ(failureOf(waiting.caller).section(" / ", 0, 0),
                      KktTexts::tr(KktTexts::CancelledBy).arg(QStringLiteral("гость ушёл")));
        }
        EXPECT_TRUE(script().executed.isEmpty()) << script().executed.join(QLatin1Char(' ')).toStdString();
        flushJournal();
        EXPECT_EQ(count(QStringLiteral("kkt_task_queue"), QStringLiteral("uuid = ?"), {waiting.entry}), 0);
    }
    script().refuseConnections = 0;
}

// The task manager's list holds the tasks still waiting for their register
// beside the journal, and one of them is cancelled from there with a reason.
TEST_F(FiscalSafety, TheTaskManagerListsQueuedTasksAndCancelsThemWithAReason)
{
    const QString reg = addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    kkt.reset();
    const QString waiting = queueRow(reg, 101, 0, newUuid());
    // Reached the register before the restart: they wait, never queued, for
    // the register to tell what it did with them.
    const QString sent = queueRow(reg, 102, 1, newUuid());
    const QString linked = queueRow(reg, 103, 0, newUuid());
    store.exec(QStringLiteral("UPDATE kkt_task_queue SET journal_uuid = ? WHERE uuid = ?"), {newUuid(), linked});
    script().refuseConnections = 1000000;
    restart(1);
    ASSERT_TRUE(waitUntil([&] {
        flushJournal();
        return script().connectAttempts > 2;
    }));
    EXPECT_EQ(count(QStringLiteral("kkt_task_queue"), QStringLiteral("uuid IN (?, ?)"), {sent, linked}), 2);

    KktTaskModel& tasks = env->kktTaskModel;
    const QHash<int, QByteArray> names = tasks.roleNames();
    const auto value = [&](int row, const char* role) { return tasks.data(tasks.index(row), names.key(role)); };
    // "uuid isQueued taskName kktName errorCode" of every row, sorted.
    const auto rows = [&] {
        reload(tasks);
        QStringList all;
        for (int row = 0; row < tasks.rowCount(); ++row)
            all << QStringList{value(row, "uuid").toString(), value(row, "isQueued").toBool() ? "queued" : "journal",
                               value(row, "taskName").toString(), value(row, "kktName").toString(),
                               value(row, "errorCode").toString()}
                       .join(QLatin1Char(' '));
        all.sort();
        return all;
    };
    const auto queuedCount = [](const QStringList& all) {
        return std::count_if(all.cbegin(), all.cend(), [](const QString& row) { return row.contains(" queued "); });
    };
    const QString queuedRow = waiting + QStringLiteral(" queued CashIn Касса -14");
    const QStringList before = rows();
    const std::string shown = before.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(before.size(), 1) << shown;
    EXPECT_TRUE(before.contains(queuedRow)) << shown;
    EXPECT_EQ(queuedCount(before), 1) << shown;
    // A queued row carries the task it waits with.
    for (int row = 0; row < tasks.rowCount(); ++row) {
        if (value(row, "isQueued").toBool()) {
            EXPECT_TRUE(value(row, "jsonTask").toString().contains(QStringLiteral("101")));
        }
    }

    JsCallback noReason;
    kkt->cancelQueuedTask(waiting, QString(), noReason.function);
    ASSERT_TRUE(waitUntil([&] { return noReason.callCount() == 1; }));
    EXPECT_EQ(noReason.last().value(0), QStringLiteral("Не удалось отменить задание"));
    EXPECT_TRUE(rows().contains(queuedRow));

    JsCallback cancelled;
    kkt->cancelQueuedTask(waiting, QStringLiteral("ККТ в ремонте"), cancelled.function);
    ASSERT_TRUE(waitUntil([&] { return cancelled.callCount() == 1; }));
    EXPECT_EQ(cancelled.last(), QStringList{"false"});
    flushJournal();
    const QStringList after = rows();
    EXPECT_TRUE(after.contains(waiting + QStringLiteral(" journal CashIn Касса -13"))) << after.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(queuedCount(after), 0);
    EXPECT_EQ(tasks.getByUuid(waiting).error_message, QStringLiteral("Отменено пользователем: ККТ в ремонте"));
}

TEST_F(FiscalSafety, AReloadKeepsTheRegistersObjectSoItRunsOneTaskAtATime)
{
    const QString reg = addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    startRegisters(1);
    Kkt::IDevice* before = device(reg);
    holdTasks();
    const QFuture<void> first = fiscal->standardSell(addReceipt(QStringLiteral("41")), {{"type", true}});
    ASSERT_TRUE(waitUntil([&] { return held == 1; }));

    // A shift opened or closed: the list loads again while the sale runs.
    ASSERT_TRUE(waitFor(kkt->registers()->update()));
    settle();
    const QFuture<void> second = fiscal->standardSell(addReceipt(QStringLiteral("42")), {{"type", true}});
    for (int round = 0; round < 20; ++round)
        settle();
    EXPECT_EQ(device(reg), before);
    EXPECT_EQ(held, 1) << "a second object took the next sale while the first ran";
    EXPECT_EQ(script().instances.size(), 1);

    script().hold = false;
    for (ScriptedRegister* instance : script().instances)
        instance->release();
    ASSERT_TRUE(waitFor(first, 30000));
    ASSERT_TRUE(waitFor(second, 30000));
    flushJournal();
    EXPECT_EQ(count(QStringLiteral("receipt_fiscal")), 2);
}

TEST_F(FiscalSafety, ARegisterChangedDuringATaskLetsItsSuccessorWaitForIt)
{
    const QString reg = addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    startRegisters(1);
    holdTasks();
    const QFuture<void> first = fiscal->standardSell(addReceipt(QStringLiteral("43")), {{"type", true}});
    ASSERT_TRUE(waitUntil([&] { return held == 1; }));
    ScriptedRegister* running = script().instances.value(0);
    // The register writes its own row back once its first status is read (with its outbox
    // row); the change below must come after that write, or the write puts the old settings
    // back. Most runs find it written already; a few wait for it.
    waitUntil([&] {
        return scalar(QStringLiteral("SELECT count(*) FROM sync WHERE entity_uuid = ? AND name = 'kkt'"), {reg}).toInt() > 0;
    }, 5000);

    // Its settings changed elsewhere: a new object for the same register.
    store.exec(QStringLiteral("UPDATE kkt SET data = '{\"ip\":\"127.0.0.2\"}' WHERE uuid = ?"), {reg});
    ASSERT_TRUE(waitFor(kkt->registers()->update()));
    settle();
    ASSERT_NE(device(reg), running);
    const QFuture<void> second = fiscal->standardSell(addReceipt(QStringLiteral("44")), {{"type", true}});
    for (int round = 0; round < 20; ++round)
        settle();
    EXPECT_EQ(held, 1) << "the new object took a task while the old one ran";

    script().hold = false;
    running->release();
    ASSERT_TRUE(waitFor(first, 30000));
    ASSERT_TRUE(waitFor(second, 30000));
    flushJournal();
    EXPECT_EQ(count(QStringLiteral("receipt_fiscal")), 2);
}

TEST_F(FiscalSafety, ATaskOfARegisterRemovedElsewhereStillGetsItsJournalRow)
{
    const QString reg = addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    startRegisters(1);
    holdTasks();
    ScriptedRegister* running = script().instances.value(0);
    const auto deposit = [&](int sum) {
        return kkt->exec(QStringLiteral("le-1"), QSharedPointer<Kkt::CashInTask>::create(sum, "Иванов", "770000000001"));
    };
    // The register holds one deposit, the next waits behind it; another
    // terminal removes the register, and the list loads without it.
    const QFuture<QJsonObject> first = deposit(400);
    ASSERT_TRUE(waitUntil([&] { return held == 1; }));
    const QFuture<QJsonObject> second = deposit(500);
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return running->hasPendingTasks();
    }));
    store.exec(QStringLiteral("DELETE FROM kkt WHERE uuid = ?"), {reg});
    ASSERT_TRUE(waitFor(kkt->registers()->update()));
    settle();
    ASSERT_EQ(kkt->deviceCount(), 0);
    script().hold = false;
    running->release();
    ASSERT_TRUE(waitFor(first, 30000));
    ASSERT_TRUE(waitFor(second, 30000));
    flushJournal();
    EXPECT_EQ(column(QStringLiteral("SELECT kkt_name || ':' || is_completed FROM kkt_task ORDER BY created_at, rowid")),
              (QStringList{"Касса:1", "Касса:1"}));
}

TEST_F(FiscalSafety, ASaleWithANegativeAmountIsRefusedWithAClearText)
{
    addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    startRegisters(1);
    struct Case
    {
        const char* what;
        const char* sql;
        const char* reason;
    };
    for (const Case& c : {Case{"price", "UPDATE receipt_item SET price = -100, total = -200 WHERE menu_id = 1 AND receipt_uuid = ?",
                               "Отрицательная цена"},
                          Case{"payment", "UPDATE receipt_payment SET amount = -85000 WHERE receipt_uuid = ?",
                               "Отрицательная сумма оплаты"}}) {
        SCOPED_TRACE(c.what);
        const Receipt receipt = addReceipt(QStringLiteral("51"));
        store.exec(QString::fromLatin1(c.sql), {receipt.uuid});
        QFuture<void> sale = fiscal->standardSell(receipt, {{"type", true}});
        ASSERT_TRUE(waitFor(sale, 30000));
        QString description;
        try {
            sale.waitForFinished();
        } catch (const AppException& error) {
            description = error.description();
        }
        EXPECT_TRUE(description.startsWith(QString::fromUtf8(c.reason))) << description.toStdString();
    }
    EXPECT_TRUE(script().executed.isEmpty());
    EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);
}

} // namespace
