// An Orbek register through the fiscal services, its driver over the first
// driver library against that library's protocol 5.0 register emulator on
// 127.0.0.1, and the services stopped cleanly (as at quit) while a sale is on
// its way: the stop ends a call that waits for the register, the caller
// hears how the sale ended, and after the next start no sale is registered
// twice; one the stop cut off is resolved by asking the register (or flagged
// for a check where it cannot tell), and one the caller heard was registered
// is on the disk.

#include "registerdayfixture.h"

#include "devices/makers/orbek/orbekkktdevice.h"
#include "devices/shared/settled.h"
#include "exceptions/appexception.h"
#include "rvk10emulator.h"

#include <QJsonArray>
#include <QThread>

namespace {

class OrbekStop : public RegisterDayFixture
{
protected:
    void SetUp() override
    {
        RegisterDayFixture::SetUp();
        ASSERT_NE(emulator.port(), 0) << "the register emulator did not start";
        startRegister(QStringLiteral("orbek"),
                      [](const QJsonObject& settings) -> Kkt::IDevice* { return new Orbek::KktDevice(settings); },
                      emulator.settings());
        ASSERT_EQ(action(&Kkt::Service::openKKtShift).value(0), QStringLiteral("false"));
    }

    // The receipts the register finished.
    int registered()
    {
        int done = 0;
        for (const QJsonValue& value : QJsonDocument::fromJson(emulator.json(QStringLiteral("receipts"))).array())
            done += value.toObject().value("stage").toString() == QLatin1String("done") ? 1 : 0;
        return done;
    }

    // Sales flagged for a check on the register (it could not tell what it did with them).
    qint64 interrupted() { return count(QStringLiteral("kkt_task"), QStringLiteral("name = 'Sell' AND error_code = -15")); }

    // A sale that is with the driver while the register answers none of its
    // commands; a sale the register finished before the hold came is followed
    // by another one. The register carries out the command it holds the answer
    // of (the closing one too, when the hold comes that late), so what it had
    // registered is counted before the held sale went out
    // (registeredBeforeHeldSale).
    QFuture<void> heldSale()
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            registeredBeforeHeldSale = registered();
            const qint64 sells = count(QStringLiteral("kkt_task"), QStringLiteral("name = 'Sell'"));
            QFuture<void> sale = fiscal->standardSell(
                addOrder(QString::number(50 + attempt), {{2, 15000, 1}}, {{1, 15000}}), {{"type", true}});
            EXPECT_TRUE(waitUntil([&] {
                flushJournal();
                return count(QStringLiteral("kkt_task"), QStringLiteral("name = 'Sell'")) == sells + 1;
            }, 60000));
            EXPECT_EQ(emulator.control(QStringLiteral("executing fiscal 1000")), QStringLiteral("OK"));
            EXPECT_TRUE(waitUntil([&] {
                QCoreApplication::processEvents();
                return sale.isFinished()
                    || !emulator.control(QStringLiteral("stats")).contains(QLatin1String(" timers=0"));
            }, 60000));
            if (!sale.isFinished())
                return sale;
            emulator.control(QStringLiteral("clear"));
        }
        ADD_FAILURE() << "no sale was held";
        return {};
    }

    Rvk10Emulator emulator{QStringLiteral(VL_RVK10_EMULATOR)};
    int registeredBeforeHeldSale = 0;
};

TEST_F(OrbekStop, ASaleStoppedAtAnyMomentIsRegisteredOnceAtMost)
{
    // The stop comes after `moment` turns of the event loop (the driver's
    // calls run on their own threads meanwhile).
    for (int moment = 0; moment < 40; ++moment) {
        SCOPED_TRACE(moment);
        for (const char* table : {"kkt_task_queue", "receipt_fiscal", "sync", "kkt_task"})
            store.exec(QStringLiteral("DELETE FROM `%1`").arg(QLatin1String(table)));
        const int before = registered();
        QFuture<void> sale = fiscal->standardSell(addOrder(QString::number(10 + moment), {{2, 15000, 1}}, {{1, 15000}}),
                                                  {{"type", true}});
        for (int turn = 0; turn < moment; ++turn) {
            QCoreApplication::processEvents();
            QThread::usleep(500);
        }
        const bool acknowledged = sale.isFinished() && KktPrintingShared::settle(sale).done;
        stopServices();
        EXPECT_TRUE(sale.isFinished()) << "the caller never heard of the sale";
        if (acknowledged) {
            EXPECT_EQ(count(QStringLiteral("receipt_fiscal")), 1) << "an acknowledged sale is not on the disk";
        }

        EXPECT_TRUE(restartServices());
        const int sold = registered() - before;
        const qint64 stored = count(QStringLiteral("receipt_fiscal"));
        EXPECT_LE(sold, 1) << "registered twice";
        EXPECT_LE(stored, sold);
        // A registered sale whose answer the stop cut off is stored from the
        // register's document or flagged for the user to check on the register.
        if (sold > stored) {
            EXPECT_EQ(interrupted(), 1);
        }
    }
}

TEST_F(OrbekStop, ASaleWaitingForTheRegisterAtTheStopEndsAndIsNotSentAgain)
{
    QFuture<void> sale = heldSale();
    const int before = registeredBeforeHeldSale;
    const qint64 stored = count(QStringLiteral("receipt_fiscal"));
    stopServices();
    EXPECT_TRUE(sale.isFinished()) << "the caller never heard of the sale";
    EXPECT_THROW(sale.waitForFinished(), AppException);

    emulator.control(QStringLiteral("clear"));
    EXPECT_TRUE(restartServices());
    // The recovery settles the sale in its own time, after the register has
    // answered its question: stored once, or flagged.
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return count(QStringLiteral("receipt_fiscal")) > stored || interrupted() > 0;
    }, 60000)) << "the sale is neither stored nor flagged after the restart";
    // Never sent blind: registered once at most. A sale the register made
    // (before the stop, or sent once more after it proved it never had) is
    // stored once; one it cannot tell about is flagged for a check.
    EXPECT_LE(registered(), before + 1) << "sent twice";
    if (registered() == before + 1) {
        EXPECT_EQ(count(QStringLiteral("receipt_fiscal")), stored + 1);
    } else {
        EXPECT_EQ(interrupted(), 1);
    }
}

// A register removed while it executes a sale leaves the list at once and
// goes itself once the sale has ended; a stop that comes first takes it
// along: its driver lets go of the register's link.
TEST_F(OrbekStop, ARegisterRemovedDuringASaleLetsGoOfTheRegisterAtTheStop)
{
    QFuture<void> sale = heldSale();
    const QPointer<Kkt::IDevice> removed = device(reg);
    ASSERT_TRUE(removed);
    JsCallback callback;
    kkt->remove(reg, callback.function);
    ASSERT_TRUE(waitUntil([&] { return callback.callCount() == 1; }));
    ASSERT_EQ(kkt->deviceCount(), 0);
    ASSERT_TRUE(removed) << "the register still executes the sale";

    stopServices();
    EXPECT_TRUE(sale.isFinished()) << "the caller never heard of the sale";
    EXPECT_TRUE(removed.isNull()) << "the removed register outlived the service";
    EXPECT_TRUE(waitUntil([&] { return emulator.control(QStringLiteral("stats")).contains(QLatin1String(" links=0")); }))
        << "the link to the register stays open";
}

} // namespace
