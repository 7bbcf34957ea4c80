// A store that runs out of room in the middle of a flow's write: SQLite
// answers SQLITE_FULL (here at a page limit of the connection) wherever the
// room ends, in the record's row, in its outbox row or at the commit, and may
// roll the whole transaction back itself. Whatever the point, the write fails
// with an error and leaves either the record with its outbox row or neither;
// once there is room again the same write goes through.
#include "orderflowsfixture.h"

#include "exceptions/appexception.h"
#include "flows/flowtransaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

class StoreFullTest : public OrderFlowsTest
{
protected:
    void TearDown() override
    {
        unlimited();
        OrderFlowsTest::TearDown();
    }

    int pragma(const QString& name) { return scalar(QStringLiteral("PRAGMA ") + name).toInt(); }

    // Lets the GUI thread's connection (the one a flow transaction opened
    // here uses) grow the store by `pages` pages at most.
    void leaveRoom(int pages)
    {
        exec(QStringLiteral("VACUUM"));
        ASSERT_EQ(pragma(QStringLiteral("freelist_count")), 0);
        const int limit = pragma(QStringLiteral("page_count")) + pages;
        ASSERT_EQ(scalar(QStringLiteral("PRAGMA max_page_count = %1").arg(limit)).toInt(), limit);
    }
    void unlimited() { scalar(QStringLiteral("PRAGMA max_page_count = 1073741823")); }

    // An order whose table text needs several pages of its own, as does its outbox row.
    Order bigOrder() const
    {
        Order order;
        order.uuid = uuid();
        order.number = QStringLiteral("1");
        order.shift_uuid = env->generalShift.value().uuid;
        order.table_uuid = QString(20000, QLatin1Char('t'));
        order.created_at = nowSecs();
        order.updated_at = order.created_at;
        order.markChanged("number");
        order.markChanged("table_uuid");
        return order;
    }

    // Saves and commits the order in one flow transaction; the error, or empty.
    QString write(const Order& order)
    {
        try {
            FlowTransaction tx(env.get());
            tx.save(order);
            tx.signalTables({QStringLiteral("order")});
            tx.commit();
            return QString();
        } catch (const AppException& error) {
            return error.message() + QStringLiteral(": ") + error.description();
        }
    }
};

TEST_F(StoreFullTest, AWriteThatRunsOutOfRoomAnywhereFailsWholeAndGoesThroughOnceThereIsRoom)
{
    int failed = 0;
    int written = 0;
    for (int room = 0; room <= 24; ++room) {
        SCOPED_TRACE(room);
        leaveRoom(room);
        const Order order = bigOrder();
        const QString error = write(order);
        const qint64 orders = count(QStringLiteral("order"), QStringLiteral("uuid = ?"), {order.uuid});
        const qint64 outbox = count(QStringLiteral("sync"), QStringLiteral("entity_uuid = ?"), {order.uuid});
        if (error.isEmpty()) {
            ++written;
            EXPECT_EQ(orders, 1);
            EXPECT_EQ(outbox, 1);
        } else {
            ++failed;
            EXPECT_EQ(orders, 0) << error.toStdString();
            EXPECT_EQ(outbox, 0) << error.toStdString();
            // Room again: the connection is not left inside a transaction,
            // and the same write goes through.
            unlimited();
            EXPECT_EQ(write(order), QString());
            EXPECT_EQ(count(QStringLiteral("order"), QStringLiteral("uuid = ?"), {order.uuid}), 1);
            EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("entity_uuid = ?"), {order.uuid}), 1);
        }
        unlimited();
        exec(QStringLiteral("DELETE FROM `order`"));
        exec(QStringLiteral("DELETE FROM sync"));
    }
    // The cases reach both ends: no room at all, and room enough.
    EXPECT_GT(failed, 0);
    EXPECT_GT(written, 0);
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

} // namespace
