/*
 * Adds the fiscal_user_id column to kkt and drops it again through MigrationScript.
 */
#include "services/db/migrations/kktbyuseridmigration.h"

#include "services/db/migrations/migrationscript.h"

QString KktByUserIdMigration::name() const
{
    return QStringLiteral("KktByUserIdMigration");
}

// The column has no default and allows NULL, so registers already stored hold NULL until a user is
// set.
bool KktByUserIdMigration::up(const QSqlDatabase& db)
{
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE kkt ADD COLUMN fiscal_user_id INTEGER"),
    });
}

bool KktByUserIdMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE kkt DROP COLUMN fiscal_user_id"),
    });
}
