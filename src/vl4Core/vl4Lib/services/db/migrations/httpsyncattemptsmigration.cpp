/*
 * Adds the attempts and answer columns to http_sync and drops them again in reverse order, through
 * MigrationScript.
 */
#include "services/db/migrations/httpsyncattemptsmigration.h"

#include "services/db/migrations/migrationscript.h"

QString HttpSyncAttemptsMigration::name() const
{
    return QStringLiteral("HttpSyncAttemptsMigration");
}

// SQLite adds a NOT NULL column to a table with rows only with a non-null default, so requests
// already queued start at 0 attempts and a NULL answer.
bool HttpSyncAttemptsMigration::up(const QSqlDatabase& db)
{
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(),
                                    {QStringLiteral("ALTER TABLE http_sync ADD COLUMN attempts INTEGER NOT NULL DEFAULT 0"),
                                     QStringLiteral("ALTER TABLE http_sync ADD COLUMN answer TEXT")});
}

bool HttpSyncAttemptsMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(),
                                      {QStringLiteral("ALTER TABLE http_sync DROP COLUMN answer"),
                                       QStringLiteral("ALTER TABLE http_sync DROP COLUMN attempts")});
}
