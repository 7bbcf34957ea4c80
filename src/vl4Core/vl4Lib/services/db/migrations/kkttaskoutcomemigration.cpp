/*
 * Adds the doc_before column to kkt_task_queue and creates kkt_task_receipt; down takes both away
 * through a fixed statement list.
 */
#include "services/db/migrations/kkttaskoutcomemigration.h"

#include "services/db/migrations/migrationscript.h"
#include "services/db/migrations/storeschema.h"

QString KktTaskOutcomeMigration::name() const
{
    return QStringLiteral("KktTaskOutcomeMigration");
}

bool KktTaskOutcomeMigration::up(const QSqlDatabase& db)
{
    // A script object is used instead of a fixed list because the first statement depends on the
    // columns the store has now.
    MigrationScript script(db, VL_MIGRATION_SITE, name());
    // A queue the schema's reconciliation brought to its layout has the column.
    if (!StoreSchema::hasColumn(db, QStringLiteral("kkt_task_queue"), QStringLiteral("doc_before")))
        script.run(QStringLiteral("ALTER TABLE kkt_task_queue ADD COLUMN doc_before INTEGER"));
    // The primary key allows one receipt context per journal row, and a plain insert for the same
    // journal_uuid is refused.
    script.run(QStringLiteral("CREATE TABLE IF NOT EXISTS kkt_task_receipt (journal_uuid TEXT PRIMARY KEY, "
                              "context TEXT NOT NULL, created_at INTEGER NOT NULL)"));
    return script.finish();
}

bool KktTaskOutcomeMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(),
                                      {QStringLiteral("DROP TABLE IF EXISTS kkt_task_receipt"),
                                       QStringLiteral("ALTER TABLE kkt_task_queue DROP COLUMN doc_before")});
}
