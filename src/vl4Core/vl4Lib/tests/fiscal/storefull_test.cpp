// A store that has no room for a fiscal task's queue row (SQLITE_FULL at a
// page limit of the journal writer's connection): the task never reaches the
// register, which would otherwise register a document the terminal has no
// record of, and its caller gets the failure. Once there is room again the
// next task goes through.
//
// The journal row of an execution whose end the full store refused is ended
// with the register's answer once there is room, in the same run (one end,
// one outbox row); one an earlier run left open that nothing else ends is
// ended at the next start as an execution whose answer was lost.
#include "devicefixture.h"

#include "devices/kkt/answercodes.h"
#include "devices/kkt/tasks/cashintask.h"
#include "exceptions/appexception.h"
#include "services/kkt/answerkeep.h"
#include "services/kkt/journalwriter.h"
#include "services/kkt/kkttexts.h"
#include "services/kkt/taskcodec.h"
#include "services/kkt/taskjournal.h"

#include <QJsonObject>
#include <QSqlQuery>

namespace {

class StoreFullFiscalTest : public DeviceFixture
{
protected:
    // Sets the page limit of the writer's connection to what the store holds
    // now, or lifts it; the pages free inside the store, or -1.
    int limitWriter(bool limited)
    {
        auto freePages = std::make_shared<int>(-1);
        const QFuture<void> set = kkt->journalWriter()->submit([limited, freePages](Kkt::JournalWriter::Batch& batch) {
            QSqlQuery& pages = batch.exec(QStringLiteral("PRAGMA page_count"));
            const int count = pages.next() ? pages.value(0).toInt() : 0;
            pages.finish();
            QSqlQuery& free = batch.exec(QStringLiteral("PRAGMA freelist_count"));
            *freePages = free.next() ? free.value(0).toInt() : -1;
            free.finish();
            const int limit = limited ? count : 1073741823;
            batch.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(limit)).finish();
        });
        EXPECT_TRUE(waitUntil([&] { return set.isFinished(); }));
        return *freePages;
    }

    QFuture<Kkt::IDevice::PromiseAnswer> deposit(const QString& reg, int sum)
    {
        // A context that needs far more pages than the store has free.
        Kkt::TaskContext context;
        context.others.insert(QStringLiteral("note"), QString(1 << 20, QLatin1Char('n')));
        return kkt->dispatcher()->submit(
            reg, QSharedPointer<Kkt::ITask>(new Kkt::CashInTask(sum, QStringLiteral("Иванов"), QStringLiteral("770000000001"))),
            context);
    }

    // A deposit whose journal row (its body names the operator) needs far
    // more pages than the store has free.
    static QSharedPointer<Kkt::ITask> bulkyDeposit(int sum)
    {
        return QSharedPointer<Kkt::ITask>(
            new Kkt::CashInTask(sum, QString(1 << 20, QLatin1Char('o')), QStringLiteral("770000000001")));
    }

    ScriptedRegister* scripted(const QString& reg) { return qobject_cast<ScriptedRegister*>(device(reg)); }

    // Waits until the register holds the task it got and its start row is
    // written; that row (the one open row), or empty.
    QString heldRow(const QString& reg)
    {
        EXPECT_TRUE(waitUntil([&] { return scripted(reg)->holding(); }));
        flushJournal();
        return column(QStringLiteral("SELECT uuid FROM kkt_task WHERE completed_at IS NULL")).value(0);
    }

    // Fills the store, then the register answers the task it holds: the
    // store has no room for its end. False when it had room after all.
    bool answerIntoFullStore(const QString& reg)
    {
        const int freePages = limitWriter(true);
        scripted(reg)->release();
        return freePages >= 0 && freePages < 100;
    }

    // The journal row: "completed:code:message:ended", "ended" telling
    // whether it has its end.
    QString journalRow(const QString& uuid)
    {
        return column(QStringLiteral("SELECT is_completed || ':' || COALESCE(error_code, 0) || ':' || "
                                     "COALESCE(error_message, '') || ':' || (completed_at IS NOT NULL) "
                                     "FROM kkt_task WHERE uuid = ?"),
                      {uuid})
            .value(0);
    }
    qint64 outboxRows(const QString& uuid)
    {
        return count(QStringLiteral("sync"), QStringLiteral("name = 'kkt_task' AND entity_uuid = ?"), {uuid});
    }
};

TEST_F(StoreFullFiscalTest, ATaskWhoseQueueRowCannotBeStoredNeverReachesTheRegisterAndFailsItsCaller)
{
    const QString reg = addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    startRegisters(1);
    const int freePages = limitWriter(true);
    ASSERT_GE(freePages, 0);
    ASSERT_LT(freePages, 100) << "the store has room for the task after all";

    QFuture<Kkt::IDevice::PromiseAnswer> refused = deposit(reg, 101);
    ASSERT_TRUE(waitUntil([&] { return refused.isFinished(); }));
    QString failure;
    try {
        refused.result();
    } catch (const AppException& error) {
        failure = error.description();
    }
    EXPECT_TRUE(failure.contains(QStringLiteral("full"))) << failure.toStdString();
    flushJournal();
    EXPECT_TRUE(ScriptedRegister::depositedSums().isEmpty());
    EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);

    limitWriter(false);
    QFuture<Kkt::IDevice::PromiseAnswer> taken = deposit(reg, 102);
    ASSERT_TRUE(waitUntil([&] { return taken.isFinished(); }));
    EXPECT_NO_THROW(taken.result());
    ASSERT_TRUE(waitUntil([&] {
        flushJournal();
        return count(QStringLiteral("kkt_task_queue")) == 0;
    }));
    EXPECT_EQ(ScriptedRegister::depositedSums(), QList<int>{102});
}

// An execution whose end the full store refused: the end is kept and
// written once there is room, in the same run, with one outbox row; a row
// another write ended meanwhile keeps that end and gets no second outbox row.
TEST_F(StoreFullFiscalTest, AnEndTheFullStoreRefusedIsWrittenOnceThereIsRoom)
{
    const struct
    {
        const char* name;
        bool queued;        // sent through the queue (a plain deposit: no handler ends its row)
        bool endedMeanwhile; // another write ends the row while the store is full
        const char* row;
        qint64 outbox;
    } cases[] = {
        {"a task the driver runs itself (no queue row)", false, false, "1:0::1", 1},
        {"a queued task whose queue row went with its answer", true, false, "1:0::1", 1},
        {"a row another write ended meanwhile", false, true, "0:-16:ended elsewhere:1", 0},
    };
    const QString reg = addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    startRegisters(1);
    kkt->journal()->setEndRetryInterval(10);
    ScriptedRegister::script().hold = true;
    int sum = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFuture<Kkt::IDevice::PromiseAnswer> answer =
            c.queued ? kkt->dispatcher()->submit(reg, bulkyDeposit(++sum)) : device(reg)->addTask(bulkyDeposit(++sum), false);
        const QString row = heldRow(reg);
        ASSERT_FALSE(row.isEmpty()) << "the start row was not written";

        ASSERT_TRUE(answerIntoFullStore(reg)) << "the store has room for the end after all";
        ASSERT_TRUE(waitUntil([&] { return answer.isFinished(); }));
        flushJournal();
        // Refused: the row is open, the cloud has heard nothing.
        EXPECT_EQ(journalRow(row), QStringLiteral("0:0::0"));
        EXPECT_EQ(outboxRows(row), 0);
        if (c.queued) {
            ASSERT_TRUE(waitUntil([&] {
                flushJournal();
                return count(QStringLiteral("kkt_task_queue")) == 0;
            }));
        }
        if (c.endedMeanwhile) {
            store.exec(QStringLiteral("UPDATE kkt_task SET error_code = -16, error_message = 'ended elsewhere', "
                                      "completed_at = 5 WHERE uuid = ?"),
                       {row});
        }

        limitWriter(false);
        ASSERT_TRUE(waitUntil([&] {
            flushJournal();
            return kkt->journal()->unwrittenEnds() == 0 && journalRow(row).endsWith(QLatin1String(":1"));
        })) << journalRow(row).toStdString();
        flushJournal();
        EXPECT_EQ(journalRow(row), QString::fromLatin1(c.row));
        EXPECT_EQ(outboxRows(row), c.outbox);
    }
}

// A queued task with a handler whose end and outcome the full store both
// refused: while its queue row is there the kept end waits (the outcome's
// transaction ends the row), so that the row gets one end and one outbox row.
TEST_F(StoreFullFiscalTest, AKeptEndWaitsForTheOutcomeThatEndsItsQueuedTasksRow)
{
    const QString reg = addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    startRegisters(1);
    kkt->journal()->setEndRetryInterval(10);
    kkt->dispatcher()->setStoreRetryInterval(3600000);
    kkt->dispatcher()->setAnswerHandler(QStringLiteral("note"), [](Kkt::JournalWriter::Batch&, const Kkt::TaskContext&,
                                                                   const Kkt::IDevice::PromiseAnswer&) {
        return QStringList();
    });
    Kkt::TaskContext context;
    context.handlers = {QStringLiteral("note")};
    ScriptedRegister::script().hold = true;
    QFuture<Kkt::IDevice::PromiseAnswer> answer = kkt->dispatcher()->submit(reg, bulkyDeposit(401), context);
    const QString row = heldRow(reg);
    ASSERT_FALSE(row.isEmpty());
    ASSERT_TRUE(answerIntoFullStore(reg));
    ASSERT_TRUE(waitUntil([&] {
        flushJournal();
        return kkt->journal()->unwrittenEnds() == 1 && kkt->dispatcher()->unstoredCount() == 1;
    }));

    limitWriter(false);
    // The kept end is offered to the store a few times while the queue row
    // is there (or, wrongly, written and forgotten).
    const quint64 from = kkt->journalWriter()->commits();
    ASSERT_TRUE(waitUntil([&] {
        return kkt->journalWriter()->commits() >= from + 10 || kkt->journal()->unwrittenEnds() == 0;
    }));
    flushJournal();
    EXPECT_EQ(kkt->journal()->unwrittenEnds(), 1);
    EXPECT_EQ(journalRow(row), QStringLiteral("0:0::0"));
    EXPECT_EQ(outboxRows(row), 0);

    // The outcome ends the row; the kept end then leaves it so.
    kkt->dispatcher()->setStoreRetryInterval(10);
    ASSERT_TRUE(waitUntil([&] {
        flushJournal();
        return kkt->journal()->unwrittenEnds() == 0 && count(QStringLiteral("kkt_task_queue")) == 0;
    }));
    EXPECT_TRUE(answer.isFinished());
    EXPECT_EQ(journalRow(row), QStringLiteral("1:0::1"));
    EXPECT_EQ(outboxRows(row), 1);
}

// A restart after a run that left journal rows open: a row nothing else
// ends is ended once, as an execution whose answer was lost, and goes to the
// outbox; the rows the recovery of queued tasks reads are left as they are.
TEST_F(StoreFullFiscalTest, ARowAnEarlierRunLeftOpenIsEndedAtTheStartUnlessTheRecoveryReadsIt)
{
    const QString reg = addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    // A task the driver ran itself whose end the full store refused; the
    // program stops before the end is offered again.
    startRegisters(1);
    kkt->journal()->setEndRetryInterval(3600000);
    ScriptedRegister::script().hold = true;
    QFuture<Kkt::IDevice::PromiseAnswer> answer = device(reg)->addTask(bulkyDeposit(301), false);
    const QString refused = heldRow(reg);
    ASSERT_FALSE(refused.isEmpty());
    ASSERT_TRUE(answerIntoFullStore(reg));
    ASSERT_TRUE(waitUntil([&] { return answer.isFinished(); }));
    ASSERT_TRUE(waitUntil([&] {
        flushJournal();
        return kkt->journal()->unwrittenEnds() == 1;
    }));
    limitWriter(false);
    ScriptedRegister::script().hold = false;
    kkt.reset();

    // Rows a run killed while its registers ran them, and the rows the
    // recovery of queued tasks reads.
    const auto openRow = [&](const QString& name) {
        const QString uuid = newUuid();
        insertRow(QStringLiteral("kkt_task"), {{"uuid", uuid}, {"kkt_uuid", reg}, {"kkt_name", "Касса"},
                                                {"name", name}, {"body", "{}"}, {"is_completed", 0},
                                                {"created_at", 1}, {"updated_at", 1}});
        return uuid;
    };
    const QString lost = openRow(QStringLiteral("CancelReceipt"));
    // A queue row kept for a person's check: the recovery leaves its journal row to that check.
    const QString queued = openRow(QStringLiteral("CashIn"));
    const Kkt::CashInTask task(101, QStringLiteral("Иванов"), QStringLiteral("770000000001"));
    insertRow(QStringLiteral("kkt_task_queue"),
              {{"uuid", newUuid()}, {"kkt_uuid", reg}, {"task", QString::fromUtf8(Kkt::TaskCodec::formText(task))},
               {"context", "{}"}, {"state", 3}, {"journal_uuid", queued}, {"created_at", 1}, {"updated_at", 1}});
    const QString receipt = openRow(QStringLiteral("Sell"));
    insertRow(QStringLiteral("kkt_task_receipt"),
              {{"journal_uuid", receipt}, {"context", R"({"receipt_uuid":"r-1"})"}, {"created_at", 1}});
    const QString kept = openRow(QStringLiteral("Sell"));
    {
        Kkt::AnswerKeep keep(Kkt::AnswerKeep::pathFor(store.path()));
        QString why;
        ASSERT_TRUE(keep.keep(newUuid(), QStringLiteral(R"({"answer":{"errorCode":0},"journal_uuid":"%1"})").arg(kept).toUtf8(),
                              &why))
            << why.toStdString();
    }

    kkt = std::make_unique<Kkt::Service>(env.get());
    startRegisters(1);
    flushJournal();
    const QString unknown = QString::number(Kkt::AnswerCode::NoAnswer) + QLatin1Char(':')
                            + KktTexts::tr(KktTexts::JournalLeftOpen) + QStringLiteral(":1");
    const struct
    {
        const char* name;
        QString row;
        QString state;
        qint64 outbox;
    } cases[] = {
        {"its end refused by the full store", refused, QStringLiteral("0:") + unknown, 1},
        {"nothing ends it", lost, QStringLiteral("0:") + unknown, 1},
        {"a queue row's", queued, QStringLiteral("0:0::0"), 0},
        {"a failed sale's receipt's", receipt, QStringLiteral("0:0::0"), 0},
        {"an answer in the side file names it", kept, QStringLiteral("0:0::0"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(journalRow(c.row), c.state);
        EXPECT_EQ(outboxRows(c.row), c.outbox);
    }

    // Once: the next start ends the ended row no more. (The side file's
    // answer, whose queue row is gone, was forgotten by the recovery: nothing
    // ends its row now but that start.) The recovery runs once the register
    // list is in, on its own time: this run stops only after it.
    ASSERT_TRUE(waitUntil([&] { return kkt->dispatcher()->keptJournalRows().isEmpty(); }));
    kkt.reset();
    kkt = std::make_unique<Kkt::Service>(env.get());
    startRegisters(1);
    flushJournal();
    EXPECT_EQ(outboxRows(lost), 1);
    EXPECT_EQ(outboxRows(refused), 1);
    EXPECT_EQ(journalRow(kept), QStringLiteral("0:") + unknown);
    EXPECT_EQ(column(QStringLiteral("SELECT uuid FROM kkt_task WHERE completed_at IS NULL ORDER BY name")),
              (QStringList{queued, receipt}));
}

} // namespace
