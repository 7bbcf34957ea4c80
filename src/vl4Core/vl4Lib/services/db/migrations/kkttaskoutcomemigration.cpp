#include "services/db/migrations/kkttaskoutcomemigration.h"

#include "services/db/migrations/migrationscript.h"

QString KktTaskOutcomeMigration::name() const
{
    return QStringLiteral("KktTaskOutcomeMigration");
}

bool KktTaskOutcomeMigration::up(const QSqlDatabase& db)
{
    return MigrationScript::checked(
        db, VL_MIGRATION_SITE, name(),
        {QStringLiteral("ALTER TABLE kkt_task_queue ADD COLUMN doc_before INTEGER"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS kkt_task_receipt (journal_uuid TEXT PRIMARY KEY, "
                        "context TEXT NOT NULL, created_at INTEGER NOT NULL)")});
}

bool KktTaskOutcomeMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(),
                                      {QStringLiteral("DROP TABLE IF EXISTS kkt_task_receipt"),
                                       QStringLiteral("ALTER TABLE kkt_task_queue DROP COLUMN doc_before")});
}
