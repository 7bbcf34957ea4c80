// The fiscal services stopped cleanly (the order in which the program's core
// lets them go at quit) at any moment of a sale, then started again on the
// same store: the caller always hears how the sale ended, a sale the caller
// heard was registered is on the disk, and no sale is registered twice; one
// the register held when the services went is resolved by asking the
// register what it did with it.

#include "salefixture.h"

#include "devices/shared/settled.h"
#include "exceptions/appexception.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <utility>

namespace {

class FiscalStop : public SaleFixture
{
protected:
    static ScriptedRegister::Script& script() { return ScriptedRegister::script(); }

    static int sales() { return int(script().executed.count(QStringLiteral("Sell"))); }
};

TEST_F(FiscalStop, ASaleStoppedAtAnyMomentIsStoredOnceOrReportedAsNotDone)
{
    addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    startRegisters(1);
    // The stop comes after `moment` turns of the event loop (the pool runs meanwhile).
    for (int moment = 0; moment < 60; ++moment) {
        SCOPED_TRACE(moment);
        for (const char* table : {"kkt_task_queue", "receipt_fiscal", "sync", "kkt_task"})
            store.exec(QStringLiteral("DELETE FROM `%1`").arg(QLatin1String(table)));
        script().executed.clear();
        QFuture<void> sale = fiscal->standardSell(addReceipt(QString::number(100 + moment)), {{"type", true}});
        for (int turn = 0; turn < moment; ++turn) {
            QCoreApplication::processEvents();
            if (turn % 3 == 2)
                QThread::usleep(200);
        }
        const bool acknowledged = sale.isFinished() && KktPrintingShared::settle(sale).done;
        stopServices();
        EXPECT_TRUE(sale.isFinished()) << "the caller never heard of the sale";
        if (acknowledged) {
            EXPECT_EQ(count(QStringLiteral("receipt_fiscal")), 1) << "an acknowledged sale is not on the disk";
        }

        EXPECT_TRUE(restartServices());
        EXPECT_LE(sales(), 1) << "registered twice";
        EXPECT_EQ(count(QStringLiteral("receipt_fiscal")), sales());
        EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = 'receipt_fiscal'")), sales());
    }
}

// A sale the register has when the services go: after the restart the
// register is asked what it did. One it made is stored from the register's
// document and never sent again; one it never made (its counter stands where
// it stood before the send) is sent once more, and the first execution's
// journal row says so.
TEST_F(FiscalStop, ASaleTheRegisterHoldsAtTheStopIsResolvedByTheRegister)
{
    addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    startRegisters(1);
    const struct
    {
        bool made;
        int sales;
        const char* journal;
    } cases[] = {{true, 1, "Sell:1:0"}, {false, 1, "Sell:0:-16,Sell:1:0"}};
    int number = 7;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made);
        for (const char* table : {"kkt_task_queue", "receipt_fiscal", "sync", "kkt_task"})
            store.exec(QStringLiteral("DELETE FROM `%1`").arg(QLatin1String(table)));
        script().executed.clear();
        int held = 0;
        script().hold = !c.made;
        script().registerThenHold = c.made;
        script().onHeld = [&held](const QSharedPointer<Kkt::ITask>&) { ++held; };
        const Receipt receipt = addReceipt(QString::number(number++));
        QFuture<void> sale = fiscal->standardSell(receipt, {{"type", true}});
        ASSERT_TRUE(waitUntil([&] { return held == 1; }));
        stopServices();
        EXPECT_TRUE(sale.isFinished()) << "the caller never heard of the sale";
        EXPECT_THROW(sale.waitForFinished(), AppException);

        script().hold = false;
        EXPECT_TRUE(restartServices());
        EXPECT_EQ(sales(), c.sales) << "registered twice, or lost";
        EXPECT_EQ(count(QStringLiteral("receipt_fiscal"), QStringLiteral("receipt_uuid = ?"), {receipt.uuid}), 1);
        EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = 'receipt_fiscal'")), 1);
        EXPECT_EQ(column(QStringLiteral("SELECT name || ':' || is_completed || ':' || COALESCE(error_code, 0) "
                                        "FROM kkt_task ORDER BY created_at, rowid"))
                      .join(QLatin1Char(',')),
                  QString::fromLatin1(c.journal));
    }
}

// The services go while the sale's receipt is still waiting to be read on
// the pool (every pool thread is busy): the sale fails as stopped once it is
// read, reaches no register, and nothing runs on the services that are gone.
TEST_F(FiscalStop, ASaleStillBeingReadWhenTheServicesGoFailsAndIsNeverSent)
{
    addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    startRegisters(1);
    const Receipt receipt = addReceipt(QStringLiteral("8"));
    drain();
    script().executed.clear();

    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    // The pool's threads held until let go, also when the test ends early
    // (the held tasks use these semaphores).
    struct HeldPool
    {
        QSemaphore holding;
        QSemaphore release;
        QList<QFuture<void>> blockers;
        bool letGo = false;
        void letGoAll()
        {
            if (std::exchange(letGo, true))
                return;
            release.release(int(blockers.size()));
            for (QFuture<void>& blocker : blockers)
                blocker.waitForFinished();
        }
        ~HeldPool() { letGoAll(); }
    } held;
    for (int i = 0; i < threads; ++i)
        held.blockers << QtConcurrent::run(pool, [&held] {
            held.holding.release();
            held.release.acquire();
        });
    ASSERT_TRUE(held.holding.tryAcquire(threads, 30000)) << "the pool's threads were not all held";

    QFuture<void> sale = fiscal->standardSell(receipt, {{"type", true}});
    fiscal.reset();
    kkt.reset();
    held.letGoAll();
    drain();

    ASSERT_TRUE(sale.isFinished()) << "the caller never heard of the sale";
    const KktPrintingShared::Settled<void> outcome = KktPrintingShared::settle(sale);
    EXPECT_FALSE(outcome.done);
    ASSERT_TRUE(outcome.error);
    try {
        std::rethrow_exception(outcome.error);
    } catch (const AppException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Служба ККТ остановлена"));
    } catch (...) {
        ADD_FAILURE() << "not the stopped service's error";
    }
    EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);

    EXPECT_TRUE(restartServices());
    EXPECT_EQ(sales(), 0) << "sent after all";
    EXPECT_EQ(count(QStringLiteral("receipt_fiscal")), 0);
}

} // namespace
