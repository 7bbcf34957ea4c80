// The local sync's tables are made by one migration, from whichever shape an
// earlier version left them in, keeping their rows; the field versions' notes
// of a row's time come from the store's own triggers.

#include "localsynctestutil.h"
#include "services/db/migrations/localsynctablesmigration.h"
#include "services/syncdb/shared/fieldversions.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace localsynctest;

namespace {

class LocalSyncTablesTest : public ::testing::Test
{
protected:
    LocalSyncTablesTest()
    {
        installSchema(store);
        // A store of before the step: its tables are the earlier versions'.
        EXPECT_TRUE(LocalSyncTablesMigration().down(store.db()));
        for (const char* table : {"local_sync_delivery", "local_sync_received", "local_sync_held_change"})
            store.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
    }

    QStringList columns(const char* table) const
    {
        return TempStore::column(store.db(), QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"),
                                 {table});
    }

    TempStore store;
};

} // namespace

TEST_F(LocalSyncTablesTest, EveryEarlierShapeBecomesTheCurrentOneWithItsRows)
{
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    struct Case
    {
        const char* what;
        QStringList statements; // the earlier version's tables and rows
        const char* deliveries; // receiver:last_id of local_sync_delivery after the step
    };
    const QList<Case> cases{
        {"no table of the local sync", {}, ""},
        {"the delivery marks as migration 38 made them (two columns)",
         {"CREATE TABLE local_sync_delivery (receiver TEXT PRIMARY KEY, last_id INTEGER NOT NULL)",
          "INSERT INTO local_sync_delivery VALUES ('kt-P', 7)"},
         "kt-P:7"},
        {"every table as the local sync made it on first use",
         {"CREATE TABLE local_sync_delivery (receiver TEXT PRIMARY KEY, last_id INTEGER NOT NULL, "
          "seen_at INTEGER NOT NULL DEFAULT 0)",
          "INSERT INTO local_sync_delivery VALUES ('kt-P', 7, 5)",
          "CREATE TABLE local_sync_received (sender TEXT PRIMARY KEY, last_id INTEGER NOT NULL, "
          "seen_at INTEGER NOT NULL DEFAULT 0)",
          "INSERT INTO local_sync_received VALUES ('kt-Q', 3, 5)",
          "CREATE TABLE local_sync_held_change (name TEXT NOT NULL, uuid TEXT NOT NULL, body TEXT NOT NULL, "
          "PRIMARY KEY (name, uuid))",
          "INSERT INTO local_sync_held_change VALUES ('receipt_item', 'item-9', '{}')"},
         "kt-P:7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* table : {"local_sync_delivery", "local_sync_received", "local_sync_held_change"})
            store.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
        ASSERT_TRUE(LocalSyncTablesMigration().down(store.db()));
        for (const QString& statement : c.statements)
            store.exec(statement);
        ASSERT_TRUE(LocalSyncTablesMigration().up(store.db()));
        ASSERT_TRUE(LocalSyncTablesMigration().up(store.db())) << "a second run changes nothing";

        EXPECT_EQ(columns("local_sync_delivery"), (QStringList{"receiver", "last_id", "seen_at"}));
        EXPECT_EQ(columns("local_sync_received"), (QStringList{"sender", "last_id", "seen_at"}));
        EXPECT_EQ(columns("local_sync_held_change"), (QStringList{"name", "uuid", "body"}));
        EXPECT_EQ(columns("local_sync_field_version"),
                  (QStringList{"name", "uuid", "field", "version", "origin", "value", "outbox", "settled", "noted_at"}));
        EXPECT_EQ(store.scalar("SELECT group_concat(receiver || ':' || last_id) FROM local_sync_delivery").toString(),
                  QString::fromLatin1(c.deliveries));
        if (c.statements.size() == 2) {
            EXPECT_GE(store.scalar("SELECT seen_at FROM local_sync_delivery").toLongLong(), before)
                << "marks of the shape without seen_at count as seen now";
        } else if (!c.statements.isEmpty()) {
            EXPECT_EQ(store.scalar("SELECT seen_at FROM local_sync_delivery").toLongLong(), 5);
            EXPECT_EQ(store.scalar("SELECT last_id FROM local_sync_received WHERE sender = 'kt-Q'").toInt(), 3);
            EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM local_sync_held_change").toInt(), 1);
        }
        EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' "
                               "AND name LIKE 'local_sync_base_%'").toInt(),
                  2 * FieldVersions::trackedTables().size());
    }
}

TEST_F(LocalSyncTablesTest, TheStoreNotesARowsTimeBeforeItsFirstNotedChange)
{
    ASSERT_TRUE(LocalSyncTablesMigration().up(store.db()));
    store.exec("INSERT INTO receipt_item (uuid, receipt_uuid, status, in_work, updated_at) "
               "VALUES ('item-1', 'r-1', 'pending', 1, 100)");
    EXPECT_TRUE(FieldVersions::read("receipt_item", "item-1").isEmpty()) << "a new row has nothing before it";

    // Written by anything: its time before is the base of its notes.
    store.exec("UPDATE receipt_item SET status = 'ready', updated_at = 200 WHERE uuid = 'item-1'");
    RowVersions versions = FieldVersions::read("receipt_item", "item-1");
    EXPECT_EQ(versions.base.value_or(-1), 100);
    EXPECT_FALSE(versions.currentFor(200)) << "nobody noted the write";

    // A writer that notes its change: its notes hold while the row is its.
    FieldVersions::note("receipt_item", "item-1", 200, {{"status", FieldVersion{200, "kt-a", {}, {}, false}}});
    store.exec("UPDATE receipt_item SET comment = 'x', updated_at = 300 WHERE uuid = 'item-1'");
    versions = FieldVersions::read("receipt_item", "item-1");
    EXPECT_EQ(versions.base.value_or(-1), 100);
    EXPECT_EQ(versions.fields.value("status").version, 200);

    // Written again without a note (the cloud's pull): the notes are of
    // another time and go, but for this terminal's own fields the cloud has
    // not shown yet; the base is the row's time then.
    FieldVersions::note("receipt_item", "item-1", 300,
                        {{"comment", FieldVersion{300, QString(), "x", "outbox-1", false}}});
    store.exec("UPDATE receipt_item SET updated_at = 400 WHERE uuid = 'item-1'");
    store.exec("INSERT OR REPLACE INTO receipt_item (uuid, receipt_uuid, status, in_work, updated_at) "
               "VALUES ('item-1', 'r-1', 'ready', 1, 500)");
    versions = FieldVersions::read("receipt_item", "item-1");
    EXPECT_EQ(versions.base.value_or(-1), 400);
    EXPECT_FALSE(versions.fields.contains("status"));
    EXPECT_EQ(versions.fields.value("comment").version, 300);
    ASSERT_EQ(FieldVersions::unsettled().size(), 1);
    EXPECT_EQ(FieldVersions::unsettled().first().version.value.toString(), QStringLiteral("x"));
}

TEST_F(LocalSyncTablesTest, TheNotesAreBoundedByAgeAndByRows)
{
    ASSERT_TRUE(LocalSyncTablesMigration().up(store.db()));
    for (int n = 0; n < 6; ++n) {
        FieldVersions::note("receipt_item", QStringLiteral("item-%1").arg(n), 200,
                            {{"status", FieldVersion{200, "kt-a", {}, {}, false}}}, 100);
    }
    for (int n = 0; n < 6; ++n)
        store.exec("UPDATE local_sync_field_version SET noted_at = ? WHERE uuid = ?", {10 * (n + 1), QStringLiteral("item-%1").arg(n)});
    // A row has three notes: its base, its time, its status.
    EXPECT_EQ(FieldVersions::prune(25, 3), 3 * 3) << "two rows too old, one beyond the three newest";
    EXPECT_EQ(store.scalar("SELECT COUNT(DISTINCT uuid) FROM local_sync_field_version").toInt(), 3);
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM local_sync_field_version WHERE uuid = 'item-2'").toInt(), 0)
        << "a row goes whole, its base with its fields";
}
