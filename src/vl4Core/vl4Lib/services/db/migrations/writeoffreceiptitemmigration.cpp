/*
 * Adds a flag column to receipt_item and drops it on the way down, through MigrationScript. The
 * flag has a default but no NOT NULL rule, so an explicit NULL can still be stored.
 */
#include "services/db/migrations/writeoffreceiptitemmigration.h"

#include "services/db/migrations/migrationscript.h"

QString WriteOffReceiptItemMigration::name() const
{
    return QStringLiteral("WriteOffReceiptItemMigration");
}

bool WriteOffReceiptItemMigration::up(const QSqlDatabase& db)
{
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE receipt_item ADD COLUMN is_writeoff BOOLEAN DEFAULT 0;"),
    });
}

bool WriteOffReceiptItemMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE receipt_item DROP COLUMN is_writeoff"),
    });
}
