#include "services/db/migrations/updatedbysyncmigration.h"

#include "services/db/migrations/migrationscript.h"
#include "services/db/migrations/storeschema.h"
#include "services/db/migrations/tablerebuild.h"

QString UpdatedBySyncMigration::name() const
{
    return QStringLiteral("UpdatedBySyncMigration");
}

bool UpdatedBySyncMigration::up(const QSqlDatabase& db)
{
    MigrationScript script(db, VL_MIGRATION_SITE, name());
    const QString sync = QStringLiteral("sync");
    const QString copy = QStringLiteral("sync_rename");
    if (!StoreSchema::hasTable(db, sync) && StoreSchema::hasTable(db, copy)) {
        // An earlier version stopped between dropping the outbox and renaming
        // its copy: the copy holds every row.
        script.run(QStringLiteral(" ALTER TABLE sync_rename RENAME TO sync; "));
    } else if (!StoreSchema::hasColumn(db, sync, QStringLiteral("id"))) {
        // A copy left by an earlier version that stopped before dropping the
        // outbox is partial; the outbox still holds every row.
        script.run(QStringLiteral("DROP TABLE IF EXISTS sync_rename"));
        script.run({
            QStringLiteral(" CREATE TABLE IF NOT EXISTS sync_rename ( id INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT NOT "
                           "NULL, entity_uuid TEXT NOT NULL, name TEXT NOT NULL, body TEXT NOT NULL, is_sync NUMERIC NOT "
                           "NULL, updated_by INTEGER, updated_at INTEGER );"),
            // The outbox keeps its order: ids are handed out in the order of the rows.
            QStringLiteral(" INSERT INTO sync_rename (uuid, entity_uuid, name, body, is_sync) SELECT uuid, entity_uuid, "
                           "name, body, is_sync FROM sync ORDER BY rowid; "),
            QStringLiteral(" DROP TABLE sync;"),
            QStringLiteral(" ALTER TABLE sync_rename RENAME TO sync; "),
        });
    }
    // Otherwise the outbox already has its new layout.
    return script.finish();
}

bool UpdatedBySyncMigration::down(const QSqlDatabase& db)
{
    MigrationScript script(db, VL_MIGRATION_SITE, name(), MigrationScript::ErrorLine::None);
    if (StoreSchema::hasColumn(db, QStringLiteral("sync"), QStringLiteral("id")))
        TableRebuild::rebuild(script, QStringLiteral("sync"),
                              QStringLiteral("(uuid TEXT NOT NULL,entity_uuid TEXT NOT NULL,name TEXT NOT NULL,"
                                             "body TEXT NOT NULL,is_sync NUMERIC NOT NULL)"));
    script.finishAlways();
    return true;
}
