// A kill -9 of the terminal in the middle of a sale on a Mitsu register (the
// fiscal area's helper program, its register the Mitsu register emulator),
// while the register holds the receipt open, then a restart on the same
// store: the driver cancels the receipt left open before the register tells
// what it made, so the register is free again and has made nothing.
//
// Over TCP every command is a connection of its own: a command of the killed
// run (the next position, the closing one) may still reach the register later
// and land in a receipt sent again in the sale's place, so the sale is
// flagged for a person, never sent again by the service. Once the person has
// found no document of it on the register, the sale is sold again: it is on
// the register once and its fiscal data are stored once. Over a serial line
// the register answers in order: the question proves that nothing of the
// killed run is still to come, and the sale goes once more by itself.

#include <gtest/gtest.h>

#include "helperrun.h"
#include "mitsuemulator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QStringList storeColumn(const QString& store, const QString& sql)
{
    return StoreLook(store).column(sql);
}

class MitsuKillFaults : public testing::Test
{
protected:
    // The helper's arguments on `store` for a register of these settings.
    QStringList argsFor(const QJsonObject& settings) const
    {
        return {QStringLiteral("--store"), store, QStringLiteral("--memory"), dir.filePath(QStringLiteral("unused.txt")),
                QStringLiteral("--register"), QStringLiteral("mitsu"),
                QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact))};
    }

    // The register takes the sale's first position and keeps its answer
    // back: the receipt stays open until the kill.
    void killWithTheReceiptOpen(const QStringList& args)
    {
        ASSERT_FALSE(emulator.control(QStringLiteral("fault silence ADD")).join("").startsWith("ERR"));
        QProcess selling;
        ASSERT_TRUE(killOnceReached(selling, args + QStringList{"sales", "1", "0"}, [&] { return positionsSent() > 0; }))
            << "the sale ended before the kill";
        ASSERT_TRUE(emulator.records(QStringLiteral("receipts")).isEmpty());
        ASSERT_EQ(storeColumn(store, QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue")), QStringList{"1"});
        emulator.control(QStringLiteral("faults-clear"));
    }

    qsizetype positionsSent()
    {
        return emulator.control(QStringLiteral("commands")).filter(QStringLiteral("<ADD Item")).size();
    }
    // The document the register has open now ("null": none).
    QString openDocument()
    {
        const QJsonObject state =
            QJsonDocument::fromJson(emulator.control(QStringLiteral("state")).value(0).toUtf8()).object();
        return state.value(QStringLiteral("open_document")).toVariant().toString();
    }

    // The sale is on the register once, its fiscal data stored once as the
    // register made them, and nothing is left in the queue.
    void expectSoldOnce()
    {
        const QList<QJsonObject> receipts = emulator.records(QStringLiteral("receipts"));
        ASSERT_EQ(receipts.size(), 1) << "the sale is on the register once";
        EXPECT_EQ(storeColumn(store, QStringLiteral("SELECT kkt_doc_number || ' ' || kkt_total FROM receipt_fiscal "
                                                    "WHERE receipt_uuid = 'receipt-1'")),
                  QStringList{QStringLiteral("%1 %2")
                                  .arg(receipts.first().value("document").toInt())
                                  .arg(qint64(receipts.first().value("total").toDouble()))});
        EXPECT_EQ(storeColumn(store, QStringLiteral("SELECT COUNT(*) FROM receipt_fiscal")), QStringList{"1"});
        EXPECT_EQ(storeColumn(store, QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue")), QStringList{"0"});
    }

    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("point.db"));
    MitsuEmulator emulator{true};
};

TEST_F(MitsuKillFaults, ASaleKilledWithItsReceiptOpenOverTcpIsCancelledFlaggedAndSoldOnceAfterTheCheck)
{
    ASSERT_TRUE(emulator.isRunning());
    const QStringList args = argsFor({{"interface", "tcp/ip"}, {"ip", "127.0.0.1"},
                                      {"ip_port", QString::number(emulator.port())}, {"time_zone", 2},
                                      {"answer_timeout_ms", 30000}});
    ASSERT_NO_FATAL_FAILURE(killWithTheReceiptOpen(args));
    const qsizetype sentBefore = positionsSent();

    ASSERT_NO_FATAL_FAILURE(expectRecovered(args));

    // Cancelled on the register, nothing made, nothing sent again.
    EXPECT_EQ(openDocument(), QString()) << "the receipt left open was not cancelled";
    EXPECT_TRUE(emulator.records(QStringLiteral("receipts")).isEmpty());
    EXPECT_EQ(positionsSent(), sentBefore) << "the sale was sent again";
    EXPECT_EQ(storeColumn(store, QStringLiteral("SELECT COUNT(*) FROM receipt_fiscal")), QStringList{"0"});
    ASSERT_NO_FATAL_FAILURE(expectFlaggedWithItsOpenReceiptCancelled(store, QStringLiteral("receipt-1")));

    ASSERT_NO_FATAL_FAILURE(expectSettledAndSoldAgain(args, store, QStringLiteral("receipt-1")));
    expectSoldOnce();
}

TEST_F(MitsuKillFaults, ASaleKilledWithItsReceiptOpenOnASerialLineIsSentOnceMoreAndNotFlagged)
{
    ASSERT_TRUE(emulator.isRunning());
    ASSERT_TRUE(emulator.pty().startsWith(QStringLiteral("/dev/pts/"))) << emulator.pty().toStdString();
    const QStringList args = argsFor({{"interface", "com"}, {"com_file", emulator.pty()}, {"time_zone", 2},
                                      {"answer_timeout_ms", 30000}});
    ASSERT_NO_FATAL_FAILURE(killWithTheReceiptOpen(args));

    ASSERT_NO_FATAL_FAILURE(expectRecovered(args));

    expectSoldOnce();
    EXPECT_EQ(openDocument(), QString());
    EXPECT_EQ(journalTexts(store, -15), QStringList()) << journalTexts(store, -15).join('\n').toStdString();
    EXPECT_EQ(journalTexts(store, -16).size(), 1) << "the sale did not go once more";
}

} // namespace
