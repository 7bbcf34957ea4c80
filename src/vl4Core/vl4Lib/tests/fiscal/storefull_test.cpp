// A store that has no room for a fiscal task's queue row (SQLITE_FULL at a
// page limit of the journal writer's connection): the task never reaches the
// register, which would otherwise register a document the terminal has no
// record of, and its caller gets the failure. Once there is room again the
// next task goes through.
#include "devicefixture.h"

#include "devices/kkt/tasks/cashintask.h"
#include "exceptions/appexception.h"
#include "services/kkt/journalwriter.h"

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

} // namespace
