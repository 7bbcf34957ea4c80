#include "cloudsynctestutil.h"
#include "exceptions/appexception.h"
#include "logcapture.h"
#include "services/syncdb/shared/tablesupdater.h"
#include "tempstore.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>

using namespace cloudsynctest;

namespace {

QJsonObject order(const QString& uuid, qint64 updatedAt, const QString& comment)
{
    return QJsonObject{{"uuid", uuid}, {"updated_at", updatedAt}, {"created_at", 1}, {"comment", comment}};
}

QJsonObject menu(int id, const QString& name, qint64 updatedAt)
{
    return QJsonObject{{"id", id},           {"uuid", QStringLiteral("m-%1").arg(id)},
                       {"name", name},       {"price", 100},
                       {"is_bulk", false},   {"is_active", true},
                       {"is_free_price", 0}, {"sort_position", 1},
                       {"created_at", 1},    {"updated_at", updatedAt}};
}

class TablesUpdaterTest : public ::testing::Test
{
protected:
    TablesUpdaterTest() { installSchema(store); }

    QString text(const QString& sql, const QVariantList& values = {}) const
    {
        return store.scalar(sql, values).toString();
    }
    int count(const QString& table) const
    {
        return store.scalar(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(table)).toInt();
    }

    TempStore store;
    TablesUpdater updater;
};

} // namespace

TEST_F(TablesUpdaterTest, OrderRowsKeepTheNewerVersionAndOtherTablesReplaceByKey)
{
    updater.updateTable("order", QJsonArray{order("o-later", 100, "stored"), order("o-earlier", 100, "stored"),
                                            order("o-equal", 100, "stored")});
    updater.updateTable("menu", QJsonArray{menu(7, "stored", 500)});

    struct Case {
        const char* uuid;
        qint64 incoming;
        const char* expected;
    };
    const Case cases[] = {{"o-later", 101, "incoming"}, {"o-earlier", 99, "stored"}, {"o-equal", 100, "incoming"}};
    QJsonArray incoming;
    for (const Case& c : cases)
        incoming.append(order(c.uuid, c.incoming, "incoming"));
    updater.updateTable("order", incoming);
    for (const Case& c : cases)
        EXPECT_EQ(text("SELECT comment FROM `order` WHERE uuid = ?", {c.uuid}), c.expected) << c.uuid;

    // An older menu row still replaces the stored one: the key decides.
    updater.updateTable("menu", QJsonArray{menu(7, "older but received", 10)});
    EXPECT_EQ(text("SELECT name FROM menu WHERE id = 7"), "older but received");
    EXPECT_EQ(count("menu"), 1);
}

// A row naming only some columns meets the stored row on its key, whether
// it turns into an update of that row in one statement or, refused as a new
// row (a NOT NULL column it lacks), in the steps that update it: an order
// keeps the later of the two by `updated_at` (equal times replace, a row
// without its time never wins), a client is replaced by its uuid; the
// columns the row lacks keep what is stored.
TEST_F(TablesUpdaterTest, ARowNamingSomeColumnsMeetsTheStoredRowOnItsKey)
{
    updater.updateTable("order", QJsonArray{QJsonObject{{"uuid", "o-1"}, {"number", "7"}, {"updated_at", 100},
                                                        {"comment", "stored"}}});
    struct OrderCase
    {
        const char* name;
        QJsonValue updatedAt; // undefined: the row lacks its time
        const char* comment;
        qint64 storedAt;
    };
    const OrderCase orders[] = {
        {"later", 101, "incoming", 101},
        {"earlier", 99, "stored", 100},
        {"equal", 100, "incoming", 100},
        {"without its time", QJsonValue(QJsonValue::Undefined), "stored", 100},
    };
    for (const OrderCase& c : orders) {
        SCOPED_TRACE(c.name);
        QSqlQuery(store.db()).exec("UPDATE `order` SET comment = 'stored', updated_at = 100 WHERE uuid = 'o-1'");
        QJsonObject row{{"uuid", "o-1"}, {"comment", "incoming"}};
        if (!c.updatedAt.isUndefined())
            row.insert("updated_at", c.updatedAt);
        updater.updateTable("order", QJsonArray{row});
        EXPECT_EQ(text("SELECT comment FROM `order` WHERE uuid = 'o-1'"), c.comment);
        EXPECT_EQ(store.scalar("SELECT updated_at FROM `order` WHERE uuid = 'o-1'").toLongLong(), c.storedAt);
        EXPECT_EQ(text("SELECT number FROM `order` WHERE uuid = 'o-1'"), "7");
        EXPECT_EQ(count("order"), 1);
    }

    const QJsonObject client{{"uuid", "c-1"}, {"is_active", 1}, {"is_male", 0}, {"firstname", "Ann"}, {"lastname", "Lee"}};
    updater.updateTable("client", QJsonArray{client});
    // Naming every NOT NULL column, and lacking them (the stored row holds them).
    updater.updateTable("client", QJsonArray{QJsonObject{{"uuid", "c-1"}, {"is_active", 0}, {"is_male", 0}, {"firstname", "Bo"}}});
    EXPECT_EQ(text("SELECT firstname || lastname || is_active FROM client WHERE uuid = 'c-1'"), "BoLee0");
    updater.updateTable("client", QJsonArray{QJsonObject{{"uuid", "c-1"}, {"firstname", "Cy"}}});
    EXPECT_EQ(text("SELECT firstname || lastname || is_active FROM client WHERE uuid = 'c-1'"), "CyLee0");
    EXPECT_EQ(count("client"), 1);

    // A new row lacking a NOT NULL column is refused, once, and written nowhere.
    LogCapture log;
    updater.updateTable("client", QJsonArray{QJsonObject{{"uuid", "c-2"}, {"firstname", "Di"}}});
    EXPECT_EQ(count("client"), 1);
    EXPECT_EQ(log.matching("table=\"client\" row=\"c-2\"").size(), 1) << log.messages().join('\n').toStdString();
}

TEST_F(TablesUpdaterTest, ValuesAreStoredUnchangedOnBothPaths)
{
    const QString tricky = QStringLiteral("it's 100%1 'done'");
    QJsonObject row = order("o-1", 5, tricky);
    row.insert("is_paid", true);
    row.insert("discount_base_percent", 12.3456789);
    updater.updateTable("order", QJsonArray{row});
    QJsonObject item = menu(1, tricky, 5);
    item.insert("price", 12.3456789);
    updater.updateTable("menu", QJsonArray{item});

    EXPECT_EQ(text("SELECT comment FROM `order` WHERE uuid = 'o-1'"), tricky);
    EXPECT_EQ(store.scalar("SELECT is_paid FROM `order` WHERE uuid = 'o-1'").toInt(), 1);
    EXPECT_DOUBLE_EQ(store.scalar("SELECT discount_base_percent FROM `order` WHERE uuid = 'o-1'").toDouble(),
                     12.3456789);
    EXPECT_EQ(text("SELECT name FROM menu WHERE id = 1"), tricky);
    EXPECT_DOUBLE_EQ(store.scalar("SELECT price FROM menu WHERE id = 1").toDouble(), 12.3456789);
    // A column the row lacks is NULL.
    EXPECT_TRUE(store.scalar("SELECT table_uuid FROM `order` WHERE uuid = 'o-1'").isNull());
}

TEST_F(TablesUpdaterTest, UnknownKeysAreDroppedWithOneLineAndBadRowsAreSkipped)
{
    LogCapture log;
    QJsonArray rows;
    for (int id = 1; id <= 5; ++id) {
        QJsonObject row = menu(id, QStringLiteral("dish %1").arg(id), 5);
        row.insert("name); DROP TABLE menu; --", 1);
        if (id == 3)
            row.remove("name"); // NOT NULL column missing: the store refuses this row
        rows.append(row);
    }
    updater.updateTable("menu", rows);

    EXPECT_EQ(count("menu"), 4);
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM menu WHERE id = 3").toInt(), 0);
    EXPECT_EQ(log.matching("unknown column dropped").size(), 1);
    const QStringList refused = log.matching("[SYNCDB] op=updateTable status=error table=\"menu\" row=\"m-3\"");
    ASSERT_EQ(refused.size(), 1) << log.messages().join('\n').toStdString();
    EXPECT_TRUE(refused.first().contains("NOT NULL")) << refused.first().toStdString();
}

TEST_F(TablesUpdaterTest, PeersNeverWriteTablesOutsideTheSnapshotList)
{
    LogCapture log;
    const QJsonArray configRow{QJsonObject{{"key", "sync-config"}, {"value", "{\"enabled\":false}"}}};
    for (const char* table : {"config", "sync", "http_sync", "migrations", "no_such_table"})
        updater.updateTable(table, configRow);
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM config WHERE key = 'sync-config'").toInt(), 0);
    EXPECT_EQ(count("sync"), 0);
    EXPECT_EQ(log.matching("a peer may not write this table").size(), 5);

    // The shared rule used by the cloud pull does write "config".
    TablesUpdater::WriteResult result;
    {
        QSqlDatabase db = store.db();
        db.transaction();
        result = TablesUpdater::writeRows(db, "config", configRow, "[SYNC]");
        db.commit();
    }
    EXPECT_EQ(result.written, 1);
    EXPECT_EQ(text("SELECT value FROM config WHERE key = 'sync-config'"), "{\"enabled\":false}");
}

TEST_F(TablesUpdaterTest, StoreFailureRollsTheWholeTableBackAndThrows)
{
    LogCapture log;
    // A write lock held by another connection makes the store fail for every row.
    QSqlQuery(store.db()).exec("PRAGMA busy_timeout = 50");
    {
        TempStore::WriteHold hold(store);
        ASSERT_TRUE(hold.held());
        EXPECT_THROW(updater.updateTable("menu", QJsonArray{menu(1, "a", 1)}), AppException);
    }
    QSqlQuery(store.db()).exec("PRAGMA busy_timeout = 5000");
    EXPECT_EQ(count("menu"), 0);
    EXPECT_EQ(log.matching("[SYNCDB] op=updateTable status=error msg=").size(), 1);
}

TEST(TablesUpdaterMap, HoldsTheSnapshotTablesInKeyOrder)
{
    const QMap<QString, QString> tables = TablesUpdater().tables();
    EXPECT_EQ(tables.size(), 49);
    EXPECT_EQ(tables.firstKey(), "acquiring");
    EXPECT_EQ(tables.lastKey(), "warehouse_writeoff_reason");
    for (auto it = tables.begin(); it != tables.end(); ++it)
        EXPECT_EQ(it.key(), it.value());
}

// A table whose only unique key is an expression names no column to meet a
// stored row on: its rows are inserted as they come, and one the key refuses
// is skipped, as a row of a table without a key is.
TEST_F(TablesUpdaterTest, AKeyOnAnExpressionIsNoColumnToMeetTheStoredRowOn)
{
    QSqlQuery(store.db()).exec("CREATE TABLE tag (name TEXT, note TEXT)");
    QSqlQuery(store.db()).exec("CREATE UNIQUE INDEX tag_name ON tag (lower(name))");
    const auto write = [&](const QJsonArray& rows) {
        QSqlQuery(store.db()).exec("BEGIN");
        const TablesUpdater::WriteResult result = TablesUpdater::writeRows(store.db(), QStringLiteral("tag"), rows, "[TEST]");
        QSqlQuery(store.db()).exec("COMMIT");
        return result;
    };
    EXPECT_EQ(write(QJsonArray{QJsonObject{{"name", "Hot"}}, QJsonObject{{"name", "Cold"}, {"note", "x"}}}).written, 2);
    EXPECT_EQ(write(QJsonArray{QJsonObject{{"name", "HOT"}}}).skipped, 1);
    EXPECT_EQ(count(QStringLiteral("tag")), 2);
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM tag ORDER BY name)")),
              QStringLiteral("Cold,Hot"));
}
