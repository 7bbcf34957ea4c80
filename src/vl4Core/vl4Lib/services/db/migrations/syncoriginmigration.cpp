/*
 * Adds one column to the outbox table and drops it again on the way down, through MigrationScript.
 * SQLite adds a NOT NULL column only with a default other than NULL, so the DEFAULT clause is
 * required.
 */
#include "services/db/migrations/syncoriginmigration.h"

#include "services/db/migrations/migrationscript.h"

QString SyncOriginMigration::name() const
{
    return QStringLiteral("SyncOriginMigration");
}

bool SyncOriginMigration::up(const QSqlDatabase& db)
{
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(),
                                    {QStringLiteral("ALTER TABLE sync ADD COLUMN origin TEXT NOT NULL DEFAULT ''")});
}

bool SyncOriginMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(),
                                      {QStringLiteral("ALTER TABLE sync DROP COLUMN origin")});
}
