// A kill -9 of the terminal in the middle of a sale on an RR-Electro register
// (the fiscal area's helper program, its register the second driver
// library's register emulator on 127.0.0.1), while the register holds the
// receipt open and the next sale waits in the queue, then a restart on the
// same store: the driver cancels the receipt left open before the register
// tells what it made, so the register is free again and has made nothing of
// the sale. Over TCP/IP the library opens a connection of its own for every
// request: a request of the killed run may still reach the register later
// and land in a receipt sent again in the sale's place, so the sale is
// flagged for a person, never sent again by the service; the next sale goes
// through. Once the person has found no document of it on the register, the
// sale is sold again. Each sale is on the register once and its fiscal data
// are stored once as the register made them.

#include <gtest/gtest.h>

#include "counterpartdocuments.h"
#include "helperrun.h"
#include "oxdrvjsonemulator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QStringList storeColumn(const QString& store, const QString& sql)
{
    return StoreLook(store).column(sql);
}

TEST(RRElectroKillFaults, ASaleKilledWithItsReceiptOpenIsCancelledFlaggedAndSoldOnceAfterTheCheckAndTheNextGoesThrough)
{
    OxdrvjsonEmulator emulator{QStringLiteral(VL_OXDRVJSON_EMULATOR)};
    ASSERT_NE(emulator.port(), 0) << "the register emulator did not start";
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("point.db"));
    const QJsonObject settings{{"Port", "TCP/IP"}, {"IPAddress", "127.0.0.1"},
                               {"IPPort", QString::number(emulator.port())}, {"OperatorPassword", "30"}};
    const QStringList args{QStringLiteral("--store"), store, QStringLiteral("--memory"),
                           dir.filePath(QStringLiteral("unused.txt")), QStringLiteral("--register"),
                           QStringLiteral("rr_electro"),
                           QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact)),
                           QStringLiteral("--distinct-totals")};
    const auto sales = [&emulator] {
        QList<CounterpartDocument> out;
        for (const CounterpartDocument& made : emulator.documents())
            if (made.type == QLatin1String("sell"))
                out << made;
        return out;
    };

    // The register takes the first position of the sale that reaches it
    // first and keeps its answer back: the receipt stays open until the kill.
    // The kill waits for both sales' queue rows as well: the helper builds
    // the sales' tasks on the pool, and on a busy machine the other may not
    // be queued yet when one reaches the register.
    ASSERT_EQ(emulator.control(QStringLiteral("fault delay ms=600000 code=FF46")), QStringList());
    const auto bothQueued = [&store] {
        return storeColumn(store, QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue")) == QStringList{"2"};
    };
    QProcess selling;
    ASSERT_TRUE(killOnceReached(selling, args + QStringList{"sales", "2", "0"}, [&] {
        return !emulator.control(QStringLiteral("commands")).filter(QStringLiteral(" FF46 ")).isEmpty() && bothQueued();
    })) << "the sales ended before the kill";
    ASSERT_NE(emulator.state(QStringLiteral("receipt")), QStringList{"none"}) << "no receipt was left open";
    ASSERT_TRUE(sales().isEmpty());
    emulator.control(QStringLiteral("clear-faults"));

    ASSERT_NO_FATAL_FAILURE(expectRecovered(args));

    // The sale killed with its receipt open (the burst's sales reach the
    // register in either order): cancelled on the register, not made, not
    // sent again, flagged with what the person looks for. The next one went
    // through.
    EXPECT_EQ(emulator.state(QStringLiteral("receipt")), QStringList{"none"});
    const QString killed = flaggedReceipt(store);
    ASSERT_TRUE(killed == QLatin1String("receipt-1") || killed == QLatin1String("receipt-2")) << killed.toStdString();
    const QString next = killed == QLatin1String("receipt-1") ? QStringLiteral("receipt-2") : QStringLiteral("receipt-1");
    const QList<CounterpartDocument> afterRestart = sales();
    ASSERT_EQ(afterRestart.size(), 1) << "only the next sale is on the register";
    EXPECT_EQ(storeColumn(store, QStringLiteral("SELECT receipt_uuid || ' ' || kkt_doc_number FROM receipt_fiscal")),
              QStringList{QStringLiteral("%1 %2").arg(next).arg(afterRestart.first().number)});
    ASSERT_NO_FATAL_FAILURE(expectFlaggedWithItsOpenReceiptCancelled(store, killed));

    ASSERT_NO_FATAL_FAILURE(expectSettledAndSoldAgain(args, store, killed));
    QStringList made;
    for (const CounterpartDocument& sale : sales())
        made << QStringLiteral("%1 %2").arg(sale.number).arg(sale.total);
    ASSERT_EQ(made.size(), 2) << "each sale on the register once: " << made.join(", ").toStdString();
    QStringList stored = storeColumn(store, QStringLiteral("SELECT kkt_doc_number || ' ' || kkt_total FROM receipt_fiscal "
                                                           "WHERE receipt_uuid IN ('receipt-1', 'receipt-2')"));
    stored.sort();
    made.sort();
    EXPECT_EQ(stored, made);
    EXPECT_EQ(storeColumn(store, QStringLiteral("SELECT COUNT(*) FROM receipt_fiscal")), QStringList{"2"});
    EXPECT_EQ(emulator.state(QStringLiteral("receipt")), QStringList{"none"});
    EXPECT_EQ(storeColumn(store, QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue")), QStringList{"0"});
}

} // namespace
