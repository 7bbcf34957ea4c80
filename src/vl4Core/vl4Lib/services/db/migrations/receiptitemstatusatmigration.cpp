/*
 * Creates and drops the table receipt_item_status_at, one statement per direction.
 */
#include "services/db/migrations/receiptitemstatusatmigration.h"

#include "services/db/migrations/migrationscript.h"

QString ReceiptItemStatusAtMigration::name() const
{
    return QStringLiteral("ReceiptItemStatusAtMigration");
}

bool ReceiptItemStatusAtMigration::up(const QSqlDatabase& db)
{
    // created_at and updated_at must be given on insert, while preparing_at and ready_at may stay
    // NULL. Rows are unique by uuid, not by id, and a repeated uuid replaces the earlier row.
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("CREATE TABLE IF NOT EXISTS receipt_item_status_at (id INTEGER, uuid TEXT,receipt_item_uuid TEXT, preparing_at INTEGER,ready_at INTEGER,created_by INTEGER,created_at INTEGER NOT NULL,updated_at INTEGER NOT NULL,deleted_at INTEGER, UNIQUE (\"uuid\") ON CONFLICT REPLACE)"),
    });
}

bool ReceiptItemStatusAtMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("DROP TABLE IF EXISTS receipt_item_status_at"),
    });
}
