/*
 * Adds one column to acquiring and drops it again, each time handing a one-statement list to
 * MigrationScript under this step's name.
 */
#include "services/db/migrations/acquiringmigration.h"

#include "services/db/migrations/migrationscript.h"

QString AcquiringMigration::name() const
{
    return QStringLiteral("AcquiringMigration");
}

bool AcquiringMigration::up(const QSqlDatabase& db)
{
    // The column has no default, so rows already stored read NULL in it.
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral(" ALTER TABLE acquiring  ADD COLUMN legal_entity_id INTEGER;"),
    });
}

bool AcquiringMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE acquiring DROP COLUMN legal_entity_id"),
    });
}
