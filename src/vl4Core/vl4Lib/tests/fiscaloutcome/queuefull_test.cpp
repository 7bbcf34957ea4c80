// A store that fills up during a burst of sales (no page more for the journal
// writer's connection, and the pages there full): a sale whose queue row the
// store could not take never reached the register, so it fails at once with
// "не сохранено — продайте снова" and its receipt is free to be sold again in
// the same run, while a sale the register made keeps its receipt refused
// until its fiscal data are stored. Once there is room, every receipt sells:
// one document and one fiscal record each.

#include "salefixture.h"

#include "services/kkt/journalwriter.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

class QueueFull : public OneRegisterSaleFixture
{
protected:
    // Fills the store: its pages as many as now for the writer's connection
    // and this one, and their room taken by filler rows (each insert on its
    // own, so that the one that does not fit fails alone).
    void fill()
    {
        QSqlQuery query(store.db());
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE filler (bytes BLOB)"))) << query.lastError().text().toStdString();
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA page_count")) && query.next());
        pages = query.value(0).toInt();
        query.finish();
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));
        query.finish();
        for (int size = 64 * 1024; size >= 8; size /= 2) {
            query.prepare(QStringLiteral("INSERT INTO filler VALUES (zeroblob(?))"));
            query.addBindValue(size);
            while (query.exec()) {
            }
        }
        limitWriter(pages);
    }

    // Lifts the limits again.
    void makeRoom()
    {
        QSqlQuery(store.db()).exec(QStringLiteral("PRAGMA max_page_count = 1073741823"));
        limitWriter(1073741823);
    }

    void limitWriter(int limit)
    {
        const QFuture<void> set = kkt->journalWriter()->submit([limit](Kkt::JournalWriter::Batch& batch) {
            batch.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(limit)).finish();
        });
        ASSERT_TRUE(waitFor(set, 30000));
    }

    int pages = 0;
};

TEST_F(QueueFull, ASaleTheStoreCouldNotQueueFreesItsReceiptAtOnceAndSellsAgainInTheSameRun)
{
    constexpr int Sales = 30;
    QList<Receipt> receipts;
    for (int k = 1; k <= Sales; ++k)
        receipts << addReceipt(QString::number(k));
    kkt->dispatcher()->setStoreRetryInterval(20);
    fill();

    QList<QFuture<void>> burst;
    for (const Receipt& receipt : std::as_const(receipts))
        burst << fiscal->standardSell(receipt, {{"type", true}});
    QStringList notQueued;
    for (int k = 0; k < Sales; ++k) {
        const QString failure = failureOf(burst[k]);
        if (failure.contains(QStringLiteral("не сохранено — продайте снова"))) {
            notQueued << receipts[k].uuid;
        } else {
            EXPECT_TRUE(failure.isEmpty() || failure.startsWith(QStringLiteral("Память терминала заполнена")))
                << failure.toStdString();
        }
    }
    ASSERT_FALSE(notQueued.isEmpty()) << "the store took every sale after all";
    flushJournal();
    // None of them reached the register, and none left a queue row.
    EXPECT_EQ(int(script().executed.count(QStringLiteral("Sell"))) + notQueued.size(), Sales);
    for (const QString& uuid : std::as_const(notQueued))
        EXPECT_EQ(count(QStringLiteral("kkt_task_queue"), QStringLiteral("json_extract(context, '$.receipt_uuid') = ?"), {uuid}), 0);

    // Sold again while the store is still full (the rows of the sales done
    // meanwhile may have made some room: it may be queued and made, its
    // answer kept until there is room): never refused as a receipt handed to
    // the register.
    const auto firstNotQueued = std::find_if(receipts.cbegin(), receipts.cend(),
                                             [&](const Receipt& receipt) { return receipt.uuid == notQueued.constFirst(); });
    const QString again = sell(*firstNotQueued);
    const bool queuedAgain = !again.contains(QStringLiteral("не сохранено — продайте снова"));
    EXPECT_TRUE(!queuedAgain || again.isEmpty() || again.startsWith(QStringLiteral("Память терминала заполнена")))
        << again.toStdString();
    if (queuedAgain) {
        notQueued.removeFirst();
    }
    flushJournal();
    const int madeWhileFull = int(script().executed.count(QStringLiteral("Sell")));

    makeRoom();
    ASSERT_TRUE(waitUntil([&] {
        flushJournal();
        return kkt->dispatcher()->unstoredCount() == 0 && count(QStringLiteral("receipt_fiscal")) == madeWhileFull;
    }, 60000));
    // Every receipt without its record sells now, in this run.
    for (const Receipt& receipt : std::as_const(receipts)) {
        if (notQueued.contains(receipt.uuid)) {
            EXPECT_EQ(sell(receipt), QString()) << receipt.uuid.toStdString();
        }
    }
    flushJournal();
    EXPECT_EQ(script().executed.count(QStringLiteral("Sell")), Sales);
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(DISTINCT receipt_uuid) || ':' || COUNT(*) FROM receipt_fiscal")),
              QStringList{QStringLiteral("%1:%1").arg(Sales)});
    EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);
}

} // namespace
