/*
 * Extends the write-off reasons and swaps one column of receipt_item for another, with the reverse
 * list on the way down.
 */
#include "services/db/migrations/writeoffreasonmigration.h"

#include "services/db/migrations/migrationscript.h"

QString WriteoffReasonMigration::name() const
{
    return QStringLiteral("WriteoffReasonMigration");
}

bool WriteoffReasonMigration::up(const QSqlDatabase& db)
{
    // SQLite applies a column default to existing rows too: reasons stored before read 1 in
    // for_writeoff and 0 in for_receipt_item, while their uuid reads NULL.
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE warehouse_writeoff_reason ADD COLUMN uuid TEXT;"),
        QStringLiteral("ALTER TABLE warehouse_writeoff_reason ADD COLUMN for_writeoff BOOLEAN DEFAULT 1;"),
        QStringLiteral("ALTER TABLE warehouse_writeoff_reason ADD COLUMN for_receipt_item BOOLEAN DEFAULT 0;"),
        QStringLiteral("ALTER TABLE receipt_item ADD COLUMN warehouse_writeoff_reason_uuid TEXT DEFAULT NULL;"),
        QStringLiteral("ALTER TABLE receipt_item DROP COLUMN deleted_reason;"),
        QStringLiteral("UPDATE config SET value = 0 WHERE key = 'last_update'"),
    });
}

bool WriteoffReasonMigration::down(const QSqlDatabase& db)
{
    // The column deleted_reason returns at the end of receipt_item with NULL in every row, since
    // its texts were dropped by up().
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE warehouse_writeoff_reason DROP COLUMN uuid;"),
        QStringLiteral("ALTER TABLE warehouse_writeoff_reason DROP COLUMN for_writeoff;"),
        QStringLiteral("ALTER TABLE warehouse_writeoff_reason DROP COLUMN for_receipt_item;"),
        QStringLiteral("ALTER TABLE receipt_item DROP COLUMN warehouse_writeoff_reason_uuid;"),
        QStringLiteral("ALTER TABLE receipt_item ADD COLUMN deleted_reason TEXT;"),
    });
}
