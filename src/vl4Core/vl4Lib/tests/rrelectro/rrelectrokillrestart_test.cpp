// A kill -9 of the terminal in the middle of a sale on an RR-Electro register
// (the fiscal area's helper program, its register the second driver
// library's register emulator on 127.0.0.1), while the register holds the
// receipt open and the next sale waits in the queue, then a restart on the
// same store: the driver cancels the receipt left open before the register
// is asked what it made, so the sale counts as never made and goes once
// more, and the next sale goes after it. Each is on the register once, its
// fiscal data are stored once as the register made them, none is flagged for
// a check.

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

TEST(RRElectroKillFaults, ASaleKilledWithItsReceiptOpenIsSoldOnceAfterTheRestartAndTheNextGoesThrough)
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

    // The register takes the first sale's first position and keeps its
    // answer back: the receipt stays open until the kill. The kill waits for
    // the second sale's queue row as well: the helper builds the sales' tasks
    // on the pool, and on a busy machine the second may not be queued yet
    // when the first reaches the register.
    ASSERT_EQ(emulator.control(QStringLiteral("fault delay ms=600000 code=FF46")), QStringList());
    const auto secondQueued = [&store] {
        return !storeColumn(store, QStringLiteral("SELECT uuid FROM kkt_task_queue WHERE instr(context, '\"receipt-2\"') > 0"))
                    .isEmpty();
    };
    QProcess selling;
    ASSERT_TRUE(killOnceReached(selling, args + QStringList{"sales", "2", "0"}, [&] {
        return !emulator.control(QStringLiteral("commands")).filter(QStringLiteral(" FF46 ")).isEmpty() && secondQueued();
    })) << "the sales ended before the kill";
    ASSERT_NE(emulator.state(QStringLiteral("receipt")), QStringList{"none"}) << "no receipt was left open";
    ASSERT_TRUE(sales().isEmpty());
    emulator.control(QStringLiteral("clear-faults"));

    ASSERT_NO_FATAL_FAILURE(expectRecovered(args));

    QStringList made;
    for (const CounterpartDocument& sale : sales())
        made << QStringLiteral("%1 %2").arg(sale.number).arg(sale.total);
    ASSERT_EQ(made.size(), 2) << "each sale on the register once: " << made.join(", ").toStdString();
    QStringList stored = storeColumn(store, QStringLiteral("SELECT kkt_doc_number || ' ' || kkt_total FROM receipt_fiscal "
                                                           "WHERE receipt_uuid IN ('receipt-1', 'receipt-2')"));
    stored.sort();
    made.sort();
    EXPECT_EQ(stored, made);
    EXPECT_EQ(storeColumn(store, QStringLiteral("SELECT COUNT(DISTINCT receipt_uuid) FROM receipt_fiscal")),
              QStringList{"2"});
    EXPECT_EQ(emulator.state(QStringLiteral("receipt")), QStringList{"none"});
    EXPECT_EQ(storeColumn(store, QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue")), QStringList{"0"});
    EXPECT_EQ(storeColumn(store, QStringLiteral("SELECT COUNT(*) FROM kkt_task WHERE error_code = -15")),
              QStringList{"0"})
        << storeColumn(store, QStringLiteral("SELECT error_message FROM kkt_task")).join('\n').toStdString();
}

} // namespace
