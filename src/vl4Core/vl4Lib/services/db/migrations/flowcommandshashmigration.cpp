/*
 * Creates flow_commands_hash for up and drops it for down, each as a one-statement list run by
 * MigrationScript.
 */
#include "services/db/migrations/flowcommandshashmigration.h"

#include "services/db/migrations/migrationscript.h"

QString FlowCommandsHashMigration::name() const
{
    return QStringLiteral("FlowCommandsHashMigration");
}

// AUTOINCREMENT keeps SQLite from giving a deleted row's id to a later one. A row inserted without
// is_finished starts as unfinished, and the two error columns may stay NULL.
bool FlowCommandsHashMigration::up(const QSqlDatabase& db)
{
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(),
                                    {QStringLiteral(
                                        "CREATE TABLE IF NOT EXISTS flow_commands_hash ( id INTEGER PRIMARY KEY "
                                        "AUTOINCREMENT, flow_name TEXT NOT NULL, command_name TEXT NOT NULL, "
                                        "entity_uuid TEXT NOT NULL, flow_args TEXT NOT NULL, is_finished BOOLEAN "
                                        "DEFAULT FALSE,  error_message TEXT, error_description TEXT)")});
}

// The recorded commands go with the table, finished or not.
bool FlowCommandsHashMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(),
                                      {QStringLiteral("DROP TABLE IF EXISTS flow_commands_hash")});
}
