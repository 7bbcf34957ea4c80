/*
 * Creates and drops the table mqtt_sync, handing one statement per direction to MigrationScript.
 */
#include "services/db/migrations/mqttsyncmigration.h"

#include "services/db/migrations/migrationscript.h"

QString MqttSyncMigration::name() const
{
    return QStringLiteral("MqttSyncMigration");
}

bool MqttSyncMigration::up(const QSqlDatabase& db)
{
    // VL_MIGRATION_SITE has to be expanded inside up() itself, because its __func__ supplies the
    // "up" of the log lines.
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("CREATE TABLE IF NOT EXISTS mqtt_sync (uuid TEXT NOT NULL,entity_uuid TEXT NOT NULL,name TEXT NOT NULL,body TEXT NOT NULL,is_sync NUMERIC NOT NULL)"),
    });
}

bool MqttSyncMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("DROP TABLE IF EXISTS mqtt_sync"),
    });
}
