/*
 * Adds a text column to department and drops it again through MigrationScript.
 */
#include "services/db/migrations/departmentscolormigration.h"

#include "services/db/migrations/migrationscript.h"

QString DepartmentsColorMigration::name() const
{
    // The journal is matched against this text; changing it would make stores that already have
    // the column run the step again.
    return QStringLiteral("DepartmentsColorMigration");
}

bool DepartmentsColorMigration::up(const QSqlDatabase& db)
{
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE department ADD COLUMN color TEXT;"),
    });
}

bool DepartmentsColorMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE department DROP COLUMN color"),
    });
}
