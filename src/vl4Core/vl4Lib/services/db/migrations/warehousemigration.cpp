/*
 * Creates six tables, resets the stored download mark and adds a price column, all as one ordered
 * list given to MigrationScript. The way down drops the tables with their rows, but restores
 * neither the mark nor the column's absence.
 */
#include "services/db/migrations/warehousemigration.h"

#include "services/db/migrations/migrationscript.h"

QString WarehouseMigration::name() const
{
    return QStringLiteral("WarehouseMigration");
}

bool WarehouseMigration::up(const QSqlDatabase& db)
{
    // ON CONFLICT REPLACE lets a plain INSERT act as an update: a second row with the same key
    // deletes the first. The key is `uuid` for warehouse and nomenclature_category and `id` for
    // the other three that have such a rule. http_sync has the columns that UpdatedBySyncMigration
    // gives `sync`; its AUTOINCREMENT keeps the id of a deleted row from being handed out again.
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral(" CREATE TABLE IF NOT EXISTS warehouse ( id INTEGER, uuid TEXT, point_id INTEGER, is_active BOOLEAN, name TEXT, address TEXT, created_by INTEGER, created_at INTEGER, updated_at INTEGER, deleted_at INTEGER, UNIQUE (\"uuid\" ASC) ON CONFLICT REPLACE );"),
        QStringLiteral(" CREATE TABLE IF NOT EXISTS warehouse_remaining ( id INTEGER, warehouse_id INTEGER, nomenclature_id INTEGER, recipe_id INTEGER, quantity NUMERIC, price NUMERIC, amount NUMERIC, critical_quantity NUMERIC, reserved_quantity NUMERIC, created_at INTEGER, updated_at INTEGER, UNIQUE (\"id\" ASC) ON CONFLICT REPLACE );"),
        QStringLiteral(" CREATE TABLE IF NOT EXISTS warehouse_writeoff_reason ( id INTEGER, name INTEGER, created_by INTEGER, created_at INTEGER, updated_at INTEGER, deleted_at INTEGER, UNIQUE (\"id\" ASC) ON CONFLICT REPLACE );"),
        QStringLiteral(" CREATE TABLE IF NOT EXISTS http_sync ( id INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT NOT NULL, entity_uuid TEXT NOT NULL, name TEXT NOT NULL, body TEXT NOT NULL, is_sync NUMERIC NOT NULL, updated_by INTEGER, updated_at INTEGER );"),
        QStringLiteral(" CREATE TABLE IF NOT EXISTS nomenclature_category ( id INTEGER, uuid TEXT, parent_id TEXT, name TEXT, image TEXT, created_at INTEGER, updated_at INTEGER, deleted_at INTEGER, UNIQUE (\"uuid\" ASC) ON CONFLICT REPLACE );"),
        QStringLiteral(" CREATE TABLE IF NOT EXISTS nomenclature_packaging ( id INTEGER, nomenclature_id INTEGER, name TEXT, multiplier NUMERIC, created_by INTEGER, created_at INTEGER, updated_at INTEGER, deleted_at INTEGER, UNIQUE (\"id\" ASC) ON CONFLICT REPLACE );"),
        QStringLiteral("UPDATE config SET value = 0 WHERE key = 'last_update'"),
        QStringLiteral("ALTER TABLE nomenclature ADD COLUMN base_price INTEGER;"),
    });
}

bool WarehouseMigration::down(const QSqlDatabase& db)
{
    // IF EXISTS keeps a table that is already gone from being an error. Rows still waiting in
    // http_sync are lost with it.
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("DROP TABLE IF EXISTS warehouse"),
        QStringLiteral("DROP TABLE IF EXISTS warehouse_remaining"),
        QStringLiteral("DROP TABLE IF EXISTS warehouse_writeoff_reason"),
        QStringLiteral("DROP TABLE IF EXISTS nomenclature_category"),
        QStringLiteral("DROP TABLE IF EXISTS nomenclature_packaging"),
        QStringLiteral("DROP TABLE IF EXISTS http_sync"),
    });
}
