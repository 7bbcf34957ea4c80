/*
 * Writes records through EntityRepo and reads the tables back with plain SQL, so that a fault in
 * the repo's writing can't hide behind its own reading. Most writes run on a worker, which waits
 * for the returned future there; calls made from the test's own thread are waited for with
 * waitFor(). A following waitForFinished() matters as well, since it is what rethrows a failed
 * write. The tests go from single rows and chunked lists to shared transactions, partial changes,
 * device tables and config values.
 */
#include "repostore.h"

#include "entities/chzlog.h"
#include "entities/client.h"
#include "entities/order.h"
#include "entities/receiptitem.h"
#include "exceptions/dbexception.h"
#include "repos/entityrepo.h"
#include "repos/writetransaction.h"
#include "services/kkt/synckktdevice.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

class EntityRepoTest : public RepoStore
{
};

// Numbers, flags and texts get values other than the empty ones, so a column lost on the way shows
// up in deepEqual().
Order makeOrder(const QString& uuid, const QString& comment)
{
    Order order;
    order.uuid = uuid;
    order.shift_uuid = QStringLiteral("shift-1");
    order.number = QStringLiteral("7");
    order.comment = comment;
    order.status = QStringLiteral("created");
    order.number_guests = 2;
    order.is_paid = true;
    order.created_at = 1700000000;
    order.updated_at = 1700000001;
    return order;
}

// The index makes the uuid unique and spreads the other values: index 7 gives "item-7", menu 12
// and price 1007. A null `receiptUuid` would be refused by the table.
ReceiptItem makeItem(int index, const QString& receiptUuid = QStringLiteral("receipt-1"))
{
    ReceiptItem item;
    item.uuid = QStringLiteral("item-%1").arg(index);
    item.receipt_uuid = receiptUuid;
    item.menu_id = 10 + index % 5;
    item.price = 1000 + index;
    item.quantity = 1.5;
    item.total = 1500;
    // Every row carries quotes, a semicolon and a comment mark, so long lists also prove that
    // their texts are bound.
    item.comment = QStringLiteral("no onions, O'Brien's \"way\"; DROP TABLE receipt_item; --");
    item.status = ReceiptItemStatus::PENDING_STATUS;
    item.created_at = 1700000000 + index;
    item.updated_at = 1700000000 + index;
    return item;
}

// Reads on the default connection, not the worker's, and so sees committed rows only. An unknown
// uuid gives a default Order; callers that need to tell check isValid().
Order readOrder(const QString& uuid)
{
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(QStringLiteral("SELECT * FROM `order` WHERE uuid = ?"));
    query.addBindValue(uuid);
    query.exec();
    Order order;
    if (query.next())
        order.fromQuery(query);
    return order;
}

} // namespace

// Texts with quotes, semicolons and comment marks reach the store as they
// are: they are bound, never pasted into the statement.
TEST_F(EntityRepoTest, InsertAndUpdateRoundTripTextsWithQuotes)
{
    // The uuid has a quote too, which puts the key in the WHERE clause of the update to the same
    // test as the texts.
    const Order order = makeOrder(QStringLiteral("o'1"), QStringLiteral("O'Brien's table; -- \"quoted\""));
    onWorkerVoid([&] { EntityRepo::insert(order).waitForFinished(); });
    Order stored = readOrder(QStringLiteral("o'1"));
    ASSERT_TRUE(stored.isValid());
    EXPECT_TRUE(stored.deepEqual(order));
    EXPECT_EQ(stored.comment, QStringLiteral("O'Brien's table; -- \"quoted\""));

    Order changed = order;
    changed.comment = QStringLiteral("O'Brien left ' OR '1'='1");
    changed.number_guests = 4;
    onWorkerVoid([&] { EntityRepo::update(changed).waitForFinished(); });
    stored = readOrder(QStringLiteral("o'1"));
    EXPECT_EQ(stored.comment, changed.comment);
    EXPECT_EQ(stored.number_guests, 4);
    // Still one row: the update found the quoted key and did not add a second order.
    EXPECT_EQ(count(QStringLiteral("order")), 1);
}

TEST_F(EntityRepoTest, InsertOnGuiThreadRunsOnPoolAndFinishesLater)
{
    Client client;
    client.uuid = QStringLiteral("c-1");
    client.firstname = QStringLiteral("O'Brien");
    // Called from the test's thread, without a worker around it; the future is waited for before
    // the table is read.
    QFuture<void> future = EntityRepo::insert(client);
    waitFor(future);
    future.waitForFinished();
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT firstname FROM client WHERE uuid = 'c-1'")).toString(),
              QStringLiteral("O'Brien"));
}

TEST_F(EntityRepoTest, InsertingAStoredKeyReplacesTheRowWhole)
{
    Order first = makeOrder(QStringLiteral("o-1"), QStringLiteral("first"));
    // Same uuid with an empty comment: if the insert merged the rows, the text "first" would
    // survive.
    Order second = makeOrder(QStringLiteral("o-1"), QString());
    second.number = QStringLiteral("8");
    onWorkerVoid([&] {
        EntityRepo::insert(QList<Order>{first}).waitForFinished();
        // One list holds a stored key and a new one, so a replaced and an added row go through the
        // same call and two orders remain.
        EntityRepo::insert(QList<Order>{second, makeOrder(QStringLiteral("o-2"), QString())}).waitForFinished();
    });
    EXPECT_EQ(count(QStringLiteral("order")), 2);
    const Order stored = readOrder(QStringLiteral("o-1"));
    EXPECT_EQ(stored.number, QStringLiteral("8"));
    EXPECT_TRUE(stored.comment.isEmpty());
}

TEST_F(EntityRepoTest, EmptyListRunsNothingAndUpdateOfUnknownUuidChangesNothing)
{
    QFuture<void> empty = EntityRepo::insert(QList<Order>{});
    // Checked without any waiting: for an empty list the future is finished when insert() returns.
    EXPECT_TRUE(empty.isFinished());
    onWorkerVoid([&] {
        EntityRepo::insert(makeOrder(QStringLiteral("o-1"), QStringLiteral("kept"))).waitForFinished();
        // No row has this uuid. The update neither fails nor inserts, so the one comment in the
        // table stays "kept".
        EntityRepo::update(makeOrder(QStringLiteral("o-x"), QStringLiteral("changed"))).waitForFinished();
    });
    EXPECT_EQ(column(QStringLiteral("order"), QStringLiteral("comment")), QStringList{QStringLiteral("kept")});
}

// A list longer than one statement can bind is written in several statements
// that store all rows or none.
TEST_F(EntityRepoTest, LongListsAreChunkedAndAllOrNothing)
{
    // Each row binds one value per column, so the quotient is the number of rows that fit into a
    // statement. If the limit were 1000 and a row had 30 columns, it would be 33.
    const int perStatement = EntityRepo::MaxBoundValues / int(ReceiptItem().columns().size());
    QList<ReceiptItem> items;
    // Two full statements and a third with 7 rows, which covers both the full size and a shorter
    // rest.
    for (int i = 0; i < perStatement * 2 + 7; ++i)
        items << makeItem(i);
    onWorkerVoid([&] { EntityRepo::insert(items).waitForFinished(); });
    EXPECT_EQ(count(QStringLiteral("receipt_item")), items.size());
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT comment FROM receipt_item WHERE uuid = 'item-5'")).toString(),
              items.at(5).comment);

    // Emptied first, so that a count of 0 at the end can only mean that the failed insert left
    // nothing.
    exec(QStringLiteral("DELETE FROM receipt_item"));
    items.last().receipt_uuid.clear(); // NULL in a NOT NULL column: the last statement fails
    const bool failed = onWorker([&] {
        try {
            EntityRepo::insert(items).waitForFinished();
        } catch (const DBException&) {
            return true;
        }
        return false;
    });
    EXPECT_TRUE(failed);
    // The earlier statements had nothing wrong with them, so their rows must have been taken back
    // when the last one failed.
    EXPECT_EQ(count(QStringLiteral("receipt_item")), 0);
}

// Inside a flow's transaction the inserts join it: a rollback takes them back,
// also the chunked ones (their savepoint nests in the transaction).
TEST_F(EntityRepoTest, InsertsJoinTheCallersTransaction)
{
    QList<ReceiptItem> items;
    for (int i = 0; i < 1000; ++i)
        items << makeItem(i);
    onWorkerVoid([&] {
        WriteTransaction transaction;
        // The insert is waited for before the rollback; it has to be complete, on this same
        // connection, for the rollback to cover it.
        EntityRepo::insert(items).waitForFinished();
        EntityRepo::insert(makeOrder(QStringLiteral("o-1"), QString())).waitForFinished();
        transaction.rollback();
    });
    EXPECT_EQ(count(QStringLiteral("receipt_item")), 0);
    EXPECT_EQ(count(QStringLiteral("order")), 0);

    // The same items again, now committed: this rules out that the zero counts above came from
    // inserts that wrote nothing.
    onWorkerVoid([&] {
        WriteTransaction transaction;
        EntityRepo::insert(items).waitForFinished();
        transaction.commit();
    });
    EXPECT_EQ(count(QStringLiteral("receipt_item")), 1000);
}

// A flow's change of a stored row writes what it marked and leaves a column
// it did not touch as stored, also a NULL that the record read as 0, false or
// "" and would write back as such (a flag: 0) (the other terminals hold the row with the NULL,
// and the change's outbox row carries only its marks). A marked column is
// written even where its new value is the empty one; an unknown uuid is
// inserted whole.
TEST_F(EntityRepoTest, AFlowsChangeLeavesTheColumnsItDidNotTouchAsStored)
{
    // o-1 has NULL in a text, a number and a flag, the three kinds that a record can't tell from
    // an empty value. o-2 has real values there, to be overwritten with empty ones.
    exec(QStringLiteral("INSERT INTO `order` (uuid, shift_uuid, number, status, comment, number_guests, is_paid, "
                        "created_at, updated_at) VALUES ('o-1', 'shift-1', '7', 'created', NULL, NULL, NULL, 1, 1)"));
    exec(QStringLiteral("INSERT INTO `order` (uuid, shift_uuid, number, status, comment, number_guests, "
                        "created_at, updated_at) VALUES ('o-2', 'shift-1', '8', 'created', 'by the window', 3, 1, 1)"));
    // Returns the row as stored, by column name, without passing through Order, which would lose
    // the NULLs. The uuid is pasted in, so it must be a plain literal without quotes.
    const auto row = [&](const char* uuid) {
        QSqlQuery query(QSqlDatabase::database());
        query.exec(QStringLiteral("SELECT * FROM `order` WHERE uuid = '%1'").arg(QLatin1String(uuid)));
        QVariantMap values;
        if (query.next())
            for (int i = 0; i < query.record().count(); ++i)
                values.insert(query.record().fieldName(i), query.value(i));
        return values;
    };
    // Must be taken before the write, as the picture that the untouched columns are compared with.
    QVariantMap before = row("o-1");
    Order first = readOrder(QStringLiteral("o-1"));
    ASSERT_TRUE(first.isValid());
    first.status = QStringLiteral("closed");
    first.updated_at = 5;
    // Clears all marks, so exactly the two columns marked below count as changed.
    first.changeMask = 0;
    first.markChanged("status");
    first.markChanged("updated_at");
    Order second = readOrder(QStringLiteral("o-2"));
    // Here the empty values are meant: both columns are marked, so they must replace 'by the
    // window' and 3.
    second.comment.clear();
    second.number_guests = 0;
    second.changeMask = 0;
    second.markChanged("comment");
    second.markChanged("number_guests");
    Order fresh = makeOrder(QStringLiteral("o-3"), QStringLiteral("new"));
    // The mask names just two columns, but o-3 is not stored yet. The insert has to ignore the
    // marks, or the deepEqual() at the end would find the other columns missing.
    fresh.changeMask = second.changeMask;
    onWorkerVoid([&] {
        WriteTransaction transaction;
        // Two changes and one new row go in as a single list, so the choice between update and
        // insert is made for each record.
        EntityRepo::writeChangesOn(transaction.database(), QList<Order>{first, second, fresh});
        transaction.commit();
    });
    const auto value = [&](const char* uuid, const char* name) {
        return store.scalar(QStringLiteral("SELECT %1 FROM `order` WHERE uuid = '%2'")
                                .arg(QLatin1String(name), QLatin1String(uuid)));
    };
    EXPECT_EQ(value("o-1", "status").toString(), QStringLiteral("closed"));
    EXPECT_EQ(value("o-1", "updated_at").toLongLong(), 5);
    // The record held this comment as an empty text; isNull() tells whether that text was written
    // over the NULL.
    EXPECT_TRUE(value("o-1", "comment").isNull());
    QVariantMap after = row("o-1");
    // The marked columns are taken out of both maps; everything that remains must be the same
    // before and after.
    before.remove(QStringLiteral("status"));
    before.remove(QStringLiteral("updated_at"));
    after.remove(QStringLiteral("status"));
    after.remove(QStringLiteral("updated_at"));
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value())
            << qPrintable(it.key()) << " went from " << qPrintable(it.value().toString()) << (it.value().isNull() ? " (NULL)" : "")
            << " to " << qPrintable(after.value(it.key()).toString());
    EXPECT_EQ(value("o-2", "number_guests").toInt(), 0);
    // A cleared text may be stored as NULL or as an empty text. The check accepts either and asks
    // only that the old one is gone.
    EXPECT_NE(value("o-2", "comment").toString(), QStringLiteral("by the window"));
    EXPECT_TRUE(readOrder(QStringLiteral("o-3")).deepEqual(fresh));
}

TEST_F(EntityRepoTest, PolymorphicInsertOfDeviceStyleRecords)
{
    ChzLog log;
    log.req_id = QStringLiteral("req'1");
    log.req_timestamp = QStringLiteral("1700000000");
    log.code = QStringLiteral("0104'6");
    // The list holds plain pointers to the base type, so `log` has to stay alive until each write
    // has ended; every future is waited for inside this test.
    QFuture<void> ok = EntityRepo::insert(QList<SyncEntity*>{&log});
    waitFor(ok);
    EXPECT_NO_THROW(ok.waitForFinished());
    EXPECT_EQ(column(QStringLiteral("chz_logs"), QStringLiteral("code")), QStringList{QStringLiteral("0104'6")});

    // chz_logs has no replace clause: the same req_id again fails.
    QFuture<void> duplicate = EntityRepo::insert(QList<SyncEntity*>{&log});
    waitFor(duplicate);
    EXPECT_THROW(duplicate.waitForFinished(), DBException);

    // Unlike the typed insert(), which finishes at once on an empty list, this overload reports
    // one as an error.
    QFuture<void> empty = EntityRepo::insert(QList<SyncEntity*>{});
    waitFor(empty);
    EXPECT_THROW(empty.waitForFinished(), DBException);
}

TEST_F(EntityRepoTest, DeviceTablesByTerminalUser)
{
    // For user 5 the load should take 'mine' and the ownerless 'shared'; 'other' belongs to user 6
    // and 'gone' is marked as deleted.
    exec(QStringLiteral("INSERT INTO kkt (uuid, terminal_user_id, deleted_at) VALUES"
                        " ('mine', 5, NULL), ('shared', NULL, NULL), ('other', 6, NULL), ('gone', 5, 1)"));
    QFuture<QList<Kkt::SyncKktDevice>> select =
        EntityRepo::selectForTerminalUser<Kkt::SyncKktDevice>(QStringLiteral("kkt"), 5);
    waitFor(select);
    QStringList uuids;
    for (const Kkt::SyncKktDevice& row : select.result())
        uuids << row.uuid;
    // Sorted because the test makes no demand on the order in which the rows come.
    uuids.sort();
    EXPECT_EQ(uuids, (QStringList{QStringLiteral("mine"), QStringLiteral("shared")}));

    // Deletes by the mark alone, without a user: 'gone' goes, and three of the four rows stay.
    QFuture<void> removed = EntityRepo::removeDeleted(QStringLiteral("kkt"));
    waitFor(removed);
    removed.waitForFinished();
    EXPECT_EQ(count(QStringLiteral("kkt")), 3);

    // A table name is never pasted unchecked.
    QFuture<void> bad = EntityRepo::removeDeleted(QStringLiteral("kkt; DROP TABLE kkt"));
    waitFor(bad);
    EXPECT_THROW(bad.waitForFinished(), DBException);
    EXPECT_EQ(count(QStringLiteral("kkt")), 3);
}

TEST_F(EntityRepoTest, ConfigValues)
{
    EXPECT_TRUE(EntityRepo::configValue(QStringLiteral("domain")).isNull());

    // There is no future here: the value is stored by the time the call returns, and the next line
    // can read it.
    EntityRepo::setConfigValue(QStringLiteral("domain"), QStringLiteral("O'Brien's bar"));
    EXPECT_EQ(EntityRepo::configValue(QStringLiteral("domain")), QStringLiteral("O'Brien's bar"));

    // Sets the time far back, so the next write shows as a newer one even if both fall within the
    // same second.
    exec(QStringLiteral("UPDATE config SET updated_at = 1 WHERE key = 'domain'"));
    EntityRepo::setConfigValue(QStringLiteral("domain"), QStringLiteral("second"));
    EXPECT_EQ(EntityRepo::configValue(QStringLiteral("domain")), QStringLiteral("second"));
    // Writing a key again changes its row and does not add another.
    EXPECT_EQ(count(QStringLiteral("config")), 1);
    EXPECT_GT(store.scalar(QStringLiteral("SELECT updated_at FROM config")).toLongLong(), 1);

    // A number is turned into text before it is stored. SQLite keeps a type with each value, so
    // typeof() shows what was really written.
    EntityRepo::setConfigValue(QStringLiteral("last_update"), qint64(1700000123));
    EXPECT_EQ(EntityRepo::configValue(QStringLiteral("last_update")), QStringLiteral("1700000123"));
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT typeof(value) FROM config WHERE key = 'last_update'")).toString(),
              QStringLiteral("text"));

    // A null value is refused and leaves no row, so a null from configValue() keeps meaning that
    // the key is not set.
    EXPECT_THROW(EntityRepo::setConfigValue(QStringLiteral("x"), QVariant()), DBException);
    EXPECT_TRUE(EntityRepo::configValue(QStringLiteral("x")).isNull());
}
