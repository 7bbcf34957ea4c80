#include "migrationfixture.h"
#include "scopedconnection.h"

#include "logcapture.h"

namespace {

// What migration 10 of an earlier version ran, statement by statement,
// without a transaction.
const QString syncCopy = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS sync_rename ( id INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT NOT NULL, entity_uuid "
    "TEXT NOT NULL, name TEXT NOT NULL, body TEXT NOT NULL, is_sync NUMERIC NOT NULL, updated_by INTEGER, updated_at "
    "INTEGER )");
const QString syncFill = QStringLiteral(
    "INSERT INTO sync_rename (uuid, entity_uuid, name, body, is_sync) SELECT uuid, entity_uuid, name, body, is_sync "
    "FROM sync");

// What migration 34 of an earlier version ran, statement by statement,
// without a transaction, and what its down undid after a failure.
const QStringList tablesToUuids = {
    QStringLiteral(" ALTER TABLE 'table'  ADD COLUMN uuid TEXT;"),
    QStringLiteral(" ALTER TABLE 'table'  ADD COLUMN hall_uuid TEXT;"),
    QStringLiteral(" ALTER TABLE hall  ADD COLUMN uuid TEXT;"),
    QStringLiteral("ALTER TABLE `table` DROP COLUMN hall_id;"),
    QStringLiteral(" ALTER TABLE discount  ADD COLUMN schedule TEXT;"),
};
const QStringList tablesToUuidsUndone = {
    QStringLiteral("ALTER TABLE 'table' DROP COLUMN uuid"),
    QStringLiteral("ALTER TABLE 'table' DROP COLUMN hall_uuid"),
    QStringLiteral("ALTER TABLE hall DROP COLUMN uuid"),
};
const QString orderCopy = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS `order_new` ( id INTEGER, uuid TEXT NOT NULL, shift_uuid TEXT, table_uuid TEXT, "
    "number TEXT, status TEXT DEFAULT 'created', source TEXT DEFAULT 'local', source_type TEXT DEFAULT 'self', "
    "is_closed INTEGER DEFAULT 0, is_shipped INTEGER DEFAULT 0, is_printed_predcheck INTEGER DEFAULT 0, is_delivery "
    "INTEGER DEFAULT 0, is_paid INTEGER DEFAULT 0, comment TEXT, client_uuid TEXT, number_guests INTEGER, discount_id "
    "INTEGER, discount_base_percent INTEGER, discount_base_sum INTEGER, created_by INTEGER, created_at INTEGER, "
    "closed_at INTEGER, updated_at INTEGER, deleted_at INTEGER, UNIQUE (\"uuid\" ASC) ON CONFLICT REPLACE)");
const QString orderFill = QStringLiteral(
    "INSERT INTO `order_new` SELECT  id, uuid, shift_uuid, '' as table_uuid, number, status, source, source_type, "
    "is_closed, is_shipped, is_printed_predcheck, is_delivery, is_paid, comment, client_uuid, number_guests, "
    "discount_id, discount_base_percent, discount_base_sum, created_by, created_at, closed_at, updated_at, deleted_at "
    "FROM `order`");

} // namespace

// Earlier versions ran migrations without transactions; one that stopped
// half way left a store that every later start failed on (a column already
// gone, a table left under its scratch name). The next start completes such
// a store, with every row, as if the step had run whole.
TEST_F(MigrationTest, AStoreAnEarlierVersionLeftHalfUpgradedIsCompleted)
{
    struct Case {
        const char* what;
        int version;
        QStringList leftBehind;
    };
    const QList<Case> cases = {
        {"outbox copied, not dropped", 9, {syncCopy, syncFill}},
        {"outbox copy begun", 9, {syncCopy, syncFill + QStringLiteral(" WHERE uuid = 's-1'")}},
        {"outbox dropped, copy not renamed", 9, {syncCopy, syncFill, QStringLiteral("DROP TABLE sync")}},
        {"hall ids dropped, then undone in part", 33, tablesToUuids + tablesToUuidsUndone},
        {"orders copied, not dropped", 33, tablesToUuids + QStringList{orderCopy, orderFill}},
        {"orders dropped, copy not renamed", 33,
         tablesToUuids + QStringList{orderCopy, orderFill, QStringLiteral("DROP TABLE `order`")}},
    };
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const QString store = path(QStringLiteral("point-%1.db").arg(i));
        const auto inserted = buildStore(store, c.version);
        {
            ScopedConnection db(store);
            for (const QString& statement : c.leftBehind)
                db.exec(statement);
        }
        LogCapture log;
        ASSERT_EQ(start(store), QString()) << c.what;
        EXPECT_FALSE(log.contains(QStringLiteral("status=error"))) << c.what;
        EXPECT_EQ(integrity(store), QStringList{QStringLiteral("ok")}) << c.what;
        expectSameStore(snapshot(store), expectedStore(inserted, c.version), QString::fromLatin1(c.what));
    }
}
