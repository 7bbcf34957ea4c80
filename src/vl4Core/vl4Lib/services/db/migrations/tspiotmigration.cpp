/*
 * Adds two text columns to receipt_item and drops them on the way down, each direction passing a
 * fixed list of statements to MigrationScript. The columns have no default, so items stored before
 * read NULL in both.
 */
#include "services/db/migrations/tspiotmigration.h"

#include "services/db/migrations/migrationscript.h"

QString TsPiotMigration::name() const
{
    return QStringLiteral("TsPiotMigration");
}

bool TsPiotMigration::up(const QSqlDatabase& db)
{
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE receipt_item ADD COLUMN tspiot_status TEXT;"),
        QStringLiteral("ALTER TABLE receipt_item ADD COLUMN tspiot_description TEXT;"),
    });
}

bool TsPiotMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE receipt_item DROP COLUMN tspiot_status"),
        QStringLiteral("ALTER TABLE receipt_item DROP COLUMN tspiot_description"),
    });
}
