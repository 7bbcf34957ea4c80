/*
 * Creates the kkt_task_queue table for up and drops it for down through MigrationScript.
 */
#include "services/db/migrations/kkttaskqueuemigration.h"

#include "services/db/migrations/migrationscript.h"

QString KktTaskQueueMigration::name() const
{
    return QStringLiteral("KktTaskQueueMigration");
}

// A row inserted without a state gets 0, and one with a known uuid replaces the stored row, its
// state and answer included.
bool KktTaskQueueMigration::up(const QSqlDatabase& db)
{
    return MigrationScript::checked(
        db, VL_MIGRATION_SITE, name(),
        {QStringLiteral("CREATE TABLE IF NOT EXISTS kkt_task_queue (uuid TEXT PRIMARY KEY, kkt_uuid TEXT NOT NULL, "
                        "task TEXT NOT NULL, context TEXT, state INTEGER NOT NULL DEFAULT 0, journal_uuid TEXT, "
                        "answer TEXT, created_at INTEGER NOT NULL, updated_at INTEGER, "
                        "UNIQUE (\"uuid\" ASC) ON CONFLICT REPLACE)")});
}

// Dropping the table also discards tasks that have no answer yet.
bool KktTaskQueueMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(),
                                      {QStringLiteral("DROP TABLE IF EXISTS kkt_task_queue")});
}
