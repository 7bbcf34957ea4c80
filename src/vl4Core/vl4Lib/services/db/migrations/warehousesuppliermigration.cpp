/*
 * Creates the supplier table and resets the stored download mark; the way down drops the table and
 * leaves the mark alone.
 */
#include "services/db/migrations/warehousesuppliermigration.h"

#include "services/db/migrations/migrationscript.h"

QString WarehouseSupplierMigration::name() const
{
    return QStringLiteral("WarehouseSupplierMigration");
}

bool WarehouseSupplierMigration::up(const QSqlDatabase& db)
{
    // Suppliers are keyed by `uuid`, not `id`: inserting a known uuid replaces the whole row, so
    // columns the INSERT does not name fall back to NULL.
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral(" CREATE TABLE IF NOT EXISTS supplier ( id INTEGER, uuid TEXT, name TEXT, balance NUMERIC, phone TEXT, inn TEXT, kpp TEXT, parent_id INTEGER, type TEXT, reverse_name TEXT, email TEXT, firstname TEXT, lastname TEXT, patronymic TEXT, legal_address TEXT, post_address TEXT, created_by INTEGER, created_at INTEGER, updated_at INTEGER, deleted_at INTEGER, UNIQUE (\"uuid\" ASC) ON CONFLICT REPLACE );"),
        QStringLiteral("UPDATE config SET value = 0 WHERE key = 'last_update'"),
    });
}

bool WarehouseSupplierMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("DROP TABLE IF EXISTS supplier"),
    });
}
