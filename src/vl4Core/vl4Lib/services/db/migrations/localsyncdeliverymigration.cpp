/*
 * Creates the local_sync_delivery table for up and drops it for down through MigrationScript.
 */
#include "services/db/migrations/localsyncdeliverymigration.h"

#include "services/db/migrations/migrationscript.h"

QString LocalSyncDeliveryMigration::name() const
{
    return QStringLiteral("LocalSyncDeliveryMigration");
}

// The key allows one mark per receiver. IF NOT EXISTS does not compare columns, so a table of
// another shape stays as it is here.
bool LocalSyncDeliveryMigration::up(const QSqlDatabase& db)
{
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(),
                                    {QStringLiteral("CREATE TABLE IF NOT EXISTS local_sync_delivery ("
                                                    "receiver TEXT PRIMARY KEY, last_id INTEGER NOT NULL)")});
}

bool LocalSyncDeliveryMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(),
                                      {QStringLiteral("DROP TABLE IF EXISTS local_sync_delivery")});
}
