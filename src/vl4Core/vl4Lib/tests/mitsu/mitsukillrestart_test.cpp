// A kill -9 of the terminal in the middle of a sale on a Mitsu register (the
// fiscal area's helper program, its register the Mitsu register emulator on
// 127.0.0.1), while the register holds the receipt open, then a restart on
// the same store: the register is asked what it made only once the driver
// has cancelled the receipt left open, so the sale counts as never made and
// goes once more. It is on the register once, its fiscal data are stored
// once, and it is flagged for no check.

#include <gtest/gtest.h>

#include "helperrun.h"
#include "mitsuemulator.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {

QStringList storeColumn(const QString& store, const QString& sql)
{
    return StoreLook(store).column(sql);
}

TEST(MitsuKillFaults, ASaleKilledWithItsReceiptOpenIsSentOnceMoreAndNotFlagged)
{
    MitsuEmulator emulator;
    ASSERT_TRUE(emulator.isRunning());
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("point.db"));
    const QStringList args{QStringLiteral("--store"), store, QStringLiteral("--memory"),
                           dir.filePath(QStringLiteral("unused.txt")), QStringLiteral("--mitsu"),
                           QStringLiteral("127.0.0.1:%1").arg(emulator.port())};

    // The register takes the sale's first position and keeps its answer back:
    // the receipt stays open until the kill.
    ASSERT_FALSE(emulator.control(QStringLiteral("fault silence ADD")).join("").startsWith("ERR"));
    QProcess selling;
    ASSERT_TRUE(killOnceReached(selling, args + QStringList{"sales", "1", "0"}, [&] {
        return !emulator.control(QStringLiteral("commands")).filter(QStringLiteral("<ADD Item")).isEmpty();
    })) << "the sale ended before the kill";
    ASSERT_TRUE(emulator.records(QStringLiteral("receipts")).isEmpty());
    ASSERT_EQ(storeColumn(store, QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue")), QStringList{"1"});
    emulator.control(QStringLiteral("faults-clear"));

    ASSERT_NO_FATAL_FAILURE(expectRecovered(args));

    const QList<QJsonObject> receipts = emulator.records(QStringLiteral("receipts"));
    ASSERT_EQ(receipts.size(), 1) << "the sale is on the register once";
    const QStringList stored = storeColumn(store, QStringLiteral("SELECT kkt_doc_number || ' ' || kkt_total FROM "
                                                                 "receipt_fiscal WHERE receipt_uuid = 'receipt-1'"));
    EXPECT_EQ(stored, QStringList{QStringLiteral("%1 %2")
                                      .arg(receipts.first().value("document").toInt())
                                      .arg(qint64(receipts.first().value("total").toDouble()))});
    EXPECT_EQ(storeColumn(store, QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue")), QStringList{"0"});
    EXPECT_EQ(storeColumn(store, QStringLiteral("SELECT COUNT(*) FROM kkt_task WHERE error_code = -15")),
              QStringList{"0"})
        << storeColumn(store, QStringLiteral("SELECT error_message FROM kkt_task")).join('\n').toStdString();
}

} // namespace
