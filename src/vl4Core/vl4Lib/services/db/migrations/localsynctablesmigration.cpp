/*
 * Brings the local sync's tables to their current shape whatever shape the store has. up opens a
 * script, lets create() run the statements in it and returns the script's result. create()
 * compares the live schema with the wanted one and adds what is lacking, while down undoes only
 * the FieldVersions part.
 */
#include "services/db/migrations/localsynctablesmigration.h"

#include "services/db/migrations/migrationscript.h"
#include "services/db/migrations/storeschema.h"
#include "services/syncdb/shared/fieldversions.h"

#include <QDateTime>

QString LocalSyncTablesMigration::name() const
{
    return QStringLiteral("LocalSyncTablesMigration");
}

bool LocalSyncTablesMigration::up(const QSqlDatabase& db)
{
    MigrationScript script(db, VL_MIGRATION_SITE, name());
    create(script);
    return script.finish();
}

void LocalSyncTablesMigration::create(MigrationScript& script)
{
    const QSqlDatabase& db = script.db();
    // Read before the CREATE, after which an older table and a new one would both be found.
    const bool hadDelivery = StoreSchema::hasTable(db, QStringLiteral("local_sync_delivery"));
    script.run(QStringLiteral("CREATE TABLE IF NOT EXISTS local_sync_delivery (receiver TEXT PRIMARY KEY, "
                              "last_id INTEGER NOT NULL, seen_at INTEGER NOT NULL DEFAULT 0)"));
    if (hadDelivery && !StoreSchema::hasColumn(db, QStringLiteral("local_sync_delivery"), QStringLiteral("seen_at"))) {
        // Marks of an earlier shape: their receivers count as seen now, so
        // that none is forgotten before it had the chance to come back.
        script.run(QStringLiteral("ALTER TABLE local_sync_delivery ADD COLUMN seen_at INTEGER NOT NULL DEFAULT 0"));
        // The new column gives old rows 0, which this replaces with the current time in seconds: a
        // mark with last_id 57 keeps 57 and gets seen_at of now.
        script.run(QStringLiteral("UPDATE local_sync_delivery SET seen_at = %1")
                       .arg(QDateTime::currentSecsSinceEpoch()));
    }
    // The same order as above, but old rows of this table keep seen_at 0.
    const bool hadReceived = StoreSchema::hasTable(db, QStringLiteral("local_sync_received"));
    script.run(QStringLiteral("CREATE TABLE IF NOT EXISTS local_sync_received (sender TEXT PRIMARY KEY, "
                              "last_id INTEGER NOT NULL, seen_at INTEGER NOT NULL DEFAULT 0)"));
    if (hadReceived && !StoreSchema::hasColumn(db, QStringLiteral("local_sync_received"), QStringLiteral("seen_at")))
        script.run(QStringLiteral("ALTER TABLE local_sync_received ADD COLUMN seen_at INTEGER NOT NULL DEFAULT 0"));
    // The pair of name and uuid is the key, so one uuid can be held once under each of several
    // names.
    script.run(QStringLiteral("CREATE TABLE IF NOT EXISTS local_sync_held_change (name TEXT NOT NULL, "
                              "uuid TEXT NOT NULL, body TEXT NOT NULL, PRIMARY KEY (name, uuid))"));
    script.run(FieldVersions::schema());
}

bool LocalSyncTablesMigration::down(const QSqlDatabase& db)
{
    // The tables of earlier versions stay: those versions made them themselves.
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), FieldVersions::dropSchema());
}
