/*
 * Adds an integer column to client and drops it again through MigrationScript.
 */
#include "services/db/migrations/clienttotalspentmigration.h"

#include "services/db/migrations/migrationscript.h"

QString ClientTotalSpentMigration::name() const
{
    return QStringLiteral("ClientTotalSpentMigration");
}

bool ClientTotalSpentMigration::up(const QSqlDatabase& db)
{
    // Existing clients read NULL, not 0, until a value is written. SQLite rejects a repeated ADD
    // COLUMN, so this must run once per store.
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE client ADD COLUMN total_spent INTEGER;"),
    });
}

bool ClientTotalSpentMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE client DROP COLUMN total_spent"),
    });
}
