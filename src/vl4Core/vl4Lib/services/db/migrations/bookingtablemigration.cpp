#include "services/db/migrations/bookingtablemigration.h"

#include "services/db/migrations/migrationscript.h"
#include "services/db/migrations/storeschema.h"
#include "services/db/migrations/tablerebuild.h"

namespace {

// The layout of `order` after this step, which is its current one.
const QString orderLayout = QStringLiteral(
    "( id INTEGER, uuid TEXT NOT NULL, shift_uuid TEXT, table_uuid TEXT, number TEXT, status TEXT DEFAULT 'created', "
    "source TEXT DEFAULT 'local', source_type TEXT DEFAULT 'self', is_closed INTEGER DEFAULT 0, is_shipped INTEGER "
    "DEFAULT 0, is_printed_predcheck INTEGER DEFAULT 0, is_delivery INTEGER DEFAULT 0, is_paid INTEGER DEFAULT 0, "
    "comment TEXT, client_uuid TEXT, number_guests INTEGER, discount_id INTEGER, discount_base_percent INTEGER, "
    "discount_base_sum INTEGER, created_by INTEGER, created_at INTEGER, closed_at INTEGER, updated_at INTEGER, "
    "deleted_at INTEGER, UNIQUE (\"uuid\" ASC) ON CONFLICT REPLACE)");

} // namespace

QString BookingTableMigration::name() const
{
    return QStringLiteral("BookingTableMigration");
}

bool BookingTableMigration::up(const QSqlDatabase& db)
{
    // Each change is made only where the store still needs it, so that a
    // store an earlier version left half changed (and that would otherwise
    // fail here at every start) is completed.
    MigrationScript script(db, VL_MIGRATION_SITE, name(), MigrationScript::ErrorLine::Message);
    const QString table = QStringLiteral("table");
    if (!StoreSchema::hasColumn(db, table, QStringLiteral("uuid")))
        script.run(QStringLiteral(" ALTER TABLE 'table'  ADD COLUMN uuid TEXT;"));
    if (!StoreSchema::hasColumn(db, table, QStringLiteral("hall_uuid")))
        script.run(QStringLiteral(" ALTER TABLE 'table'  ADD COLUMN hall_uuid TEXT;"));
    if (!StoreSchema::hasColumn(db, QStringLiteral("hall"), QStringLiteral("uuid")))
        script.run(QStringLiteral(" ALTER TABLE hall  ADD COLUMN uuid TEXT;"));
    if (StoreSchema::hasColumn(db, table, QStringLiteral("hall_id")))
        script.run(QStringLiteral("ALTER TABLE `table` DROP COLUMN hall_id;"));
    if (!StoreSchema::hasColumn(db, QStringLiteral("discount"), QStringLiteral("schedule")))
        script.run(QStringLiteral(" ALTER TABLE discount  ADD COLUMN schedule TEXT;"));
    script.run(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS `table_booking` (uuid TEXT NOT NULL,order_uuid TEXT,number_guests INTEGER,start_at "
        "TEXT,end_at TEXT,min_order_amount INTEGER,phone_number TEXT,name TEXT,comment TEXT,created_by "
        "INTEGER,created_at TEXT NOT NULL,updated_at TEXT NOT NULL,deleted_at TEXT,UNIQUE (\"uuid\" ASC) ON CONFLICT "
        "REPLACE)"));

    // Orders name their table by uuid. Tables have no uuid yet (the next
    // cloud download brings them), so every order carried over holds the
    // empty text there.
    const QString order = QStringLiteral("order");
    const QString copy = QStringLiteral("order_new");
    if (script.ok() && !StoreSchema::hasTable(db, order) && StoreSchema::hasTable(db, copy)) {
        // An earlier version stopped between dropping `order` and renaming
        // its copy: the copy holds every order.
        script.run(QStringLiteral(" ALTER TABLE `order_new` RENAME TO `order`;"));
    } else if (script.ok()) {
        // A copy left before `order` was dropped is partial.
        script.run(QStringLiteral("DROP TABLE IF EXISTS `order_new`"));
        TableRebuild::Options options;
        options.fill.insert(QStringLiteral("table_uuid"), QStringLiteral("''"));
        if (script.ok())
            TableRebuild::rebuild(script, order, orderLayout, options);
    }

    script.run({
        QStringLiteral("CREATE TABLE IF NOT EXISTS `table_booking_to_table` (uuid TEXT NOT NULL,table_booking_uuid "
                       "TEXT,table_uuid TEXT,created_by INTEGER,created_at TEXT NOT NULL,updated_at TEXT NOT "
                       "NULL,deleted_at TEXT,UNIQUE (\"uuid\" ASC) ON CONFLICT REPLACE)"),
        QStringLiteral("UPDATE config SET value = 0 WHERE key = 'last_update'"),
    });
    return script.finish();
}

bool BookingTableMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(),
                                      {
                                          QStringLiteral("DROP TABLE IF EXISTS `table_booking`"),
                                          QStringLiteral("DROP TABLE IF EXISTS `table_booking_to_table`"),
                                          QStringLiteral("ALTER TABLE 'table' DROP COLUMN uuid"),
                                          QStringLiteral("ALTER TABLE 'table' DROP COLUMN hall_uuid"),
                                          QStringLiteral("ALTER TABLE hall DROP COLUMN uuid"),
                                      });
}
