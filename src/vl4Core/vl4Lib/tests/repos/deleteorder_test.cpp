/*
 * Stores whole orders, removes them through EntityRepo::deleteOrderWithContent() and counts what
 * is left. addOrder() gives all rows of one order a common uuid prefix, so rowsOf() can count one
 * order while rows() counts them all. Both counts go through `orderTables`; a further dependent
 * table has to be added there and in addOrder(), or rows left behind in it go unnoticed. The tests
 * cover rollback and commit inside a caller's transaction, an unknown uuid and a statement that
 * fails midway.
 */
#include "repostore.h"

#include "api/asyncsqlquery.h"
#include "exceptions/dbexception.h"
#include "repos/entityrepo.h"
#include "repos/writetransaction.h"

namespace {

// Every table that holds rows of an order, and the rows' key column.
const QStringList orderTables = {
    QStringLiteral("order"), QStringLiteral("receipt"), QStringLiteral("receipt_item"),
    QStringLiteral("receipt_item_recipe_change"), QStringLiteral("receipt_item_status_at"),
    QStringLiteral("keg_action"), QStringLiteral("receipt_payment"), QStringLiteral("receipt_fiscal"),
    QStringLiteral("table_booking"), QStringLiteral("table_booking_to_table")};

class DeleteOrderTest : public RepoStore
{
protected:
    // An order with two receipts (full and return), items (one deleted), and
    // every kind of row that hangs on them. Uuids start with the prefix.
    void addOrder(const QString& p)
    {
        // The table name is quoted because ORDER is an SQL keyword.
        exec(QStringLiteral("INSERT INTO `order` (uuid, number) VALUES (?, '1')"), {p + "o"});
        exec(QStringLiteral("INSERT INTO receipt (uuid, shift_uuid, order_uuid, type) VALUES"
                            " (?, 's', ?, 'full'), (?, 's', ?, 'return')"),
             {p + "r1", p + "o", p + "r2", p + "o"});
        // i2 is marked as deleted but still has a recipe change, c2, hanging on it. A removal that
        // looked at live items alone would leave both behind.
        exec(QStringLiteral("INSERT INTO receipt_item (uuid, receipt_uuid, deleted_at) VALUES"
                            " (?, ?, NULL), (?, ?, 5), (?, ?, NULL)"),
             {p + "i1", p + "r1", p + "i2", p + "r1", p + "i3", p + "r2"});
        exec(QStringLiteral("INSERT INTO receipt_item_recipe_change (uuid, receipt_item_uuid) VALUES (?, ?), (?, ?)"),
             {p + "c1", p + "i1", p + "c2", p + "i2"});
        exec(QStringLiteral("INSERT INTO receipt_item_status_at (uuid, receipt_item_uuid, created_at, updated_at)"
                            " VALUES (?, ?, 1, 1)"),
             {p + "s1", p + "i1"});
        // This row hangs on i3, an item of the return receipt, so the removal has to follow both
        // receipts.
        exec(QStringLiteral("INSERT INTO keg_action (uuid, keg_uuid, type, receipt_item_uuid) VALUES (?, 'keg', 'pour', ?)"),
             {p + "k1", p + "i3"});
        exec(QStringLiteral("INSERT INTO receipt_payment (uuid, payment_type_id, receipt_uuid) VALUES (?, 1, ?)"),
             {p + "p1", p + "r1"});
        exec(QStringLiteral("INSERT INTO receipt_fiscal (uuid, receipt_uuid) VALUES (?, ?)"), {p + "f1", p + "r1"});
        exec(QStringLiteral("INSERT INTO table_booking (uuid, order_uuid, created_at, updated_at) VALUES (?, ?, 'a', 'a')"),
             {p + "b1", p + "o"});
        // The link knows the booking but not the order, so it can be found only by way of
        // table_booking.
        exec(QStringLiteral("INSERT INTO table_booking_to_table (uuid, table_booking_uuid, created_at, updated_at)"
                            " VALUES (?, ?, 'a', 'a')"),
             {p + "t1", p + "b1"});
    }

    qint64 rows()
    {
        qint64 total = 0;
        for (const QString& table : orderTables)
            total += count(table);
        return total;
    }
    qint64 rowsOf(const QString& prefix)
    {
        // arg() replaces %1 and leaves the last percent sign as the wildcard: "a-" gives LIKE
        // 'a-%'.
        qint64 total = 0;
        for (const QString& table : orderTables)
            total += count(table, QStringLiteral("uuid LIKE '%1%'").arg(prefix));
        return total;
    }
};

} // namespace

// The hard removal runs inside the flow's own transaction: the order's rows
// and every dependent row go, other orders stay, and a rollback brings all
// of them back.
TEST_F(DeleteOrderTest, RemovesDependentsInsideTheCallersTransactionAndRollsBackWithIt)
{
    addOrder(QStringLiteral("a-"));
    addOrder(QStringLiteral("b-"));
    const qint64 before = rows();
    const qint64 perOrder = rowsOf(QStringLiteral("a-"));
    // 1 order, 2 receipts, 3 items, 2 recipe changes and one row in each of the other six tables
    // make 14. It guards the later comparisons against an order stored in part.
    ASSERT_EQ(perOrder, 14);

    onWorkerVoid([&] {
        WriteTransaction transaction;
        // This overload is given no connection, yet must work on the one that holds the open
        // transaction, or the rollback could not undo it.
        EntityRepo::deleteOrderWithContent(QStringLiteral("a-o")).waitForFinished();
        // The same connection sees the removal before the commit.
        QSqlQuery left = AsyncSQLQuery::execHere(QStringLiteral("SELECT COUNT(*) FROM receipt WHERE order_uuid = 'a-o'"));
        EXPECT_TRUE(left.next());
        EXPECT_EQ(left.value(0).toInt(), 0);
        // Ends the SELECT, so that no statement is still open on the connection when the
        // transaction ends.
        left.finish();
        transaction.rollback();
    });
    EXPECT_EQ(rows(), before);

    onWorkerVoid([&] {
        WriteTransaction transaction;
        // The other overload is handed the transaction's connection and returns no future to wait
        // for.
        EntityRepo::deleteOrderWithContent(transaction.database(), QStringLiteral("a-o"));
        transaction.commit();
    });
    EXPECT_EQ(rowsOf(QStringLiteral("a-")), 0);
    // The second order shares every table with the first and still has its 14 rows.
    EXPECT_EQ(rowsOf(QStringLiteral("b-")), perOrder);
}

TEST_F(DeleteOrderTest, UnknownOrderDeletesNothing)
{
    // With a stored order present, a removal that ignored the uuid would show up in the count.
    addOrder(QStringLiteral("a-"));
    const qint64 before = rows();
    QFuture<void> removal = EntityRepo::deleteOrderWithContent(QStringLiteral("nothing"));
    waitFor(removal);
    EXPECT_NO_THROW(removal.waitForFinished());
    EXPECT_EQ(rows(), before);
}

// A failing statement leaves every row of the order in place.
TEST_F(DeleteOrderTest, FailureDeletesNothing)
{
    addOrder(QStringLiteral("a-"));
    const qint64 before = rows();
    // Dropped after the count was taken, so the removal fails at the statement for this table.
    exec(QStringLiteral("DROP TABLE table_booking_to_table"));
    // The exception is caught on the worker and comes back as a plain flag.
    const bool failed = onWorker([] {
        try {
            EntityRepo::deleteOrderWithContent(QStringLiteral("a-o")).waitForFinished();
        } catch (const DBException&) {
            return true;
        }
        return false;
    });
    EXPECT_TRUE(failed);
    qint64 left = 0;
    for (const QString& table : orderTables)
        if (table != QLatin1String("table_booking_to_table"))
            left += count(table);
    // The dropped table took its one row along: 14 rows before, 13 expected now. Any lower count
    // means that statements run before the failure were kept.
    EXPECT_EQ(left, before - 1);
}
