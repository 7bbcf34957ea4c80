/*
 * Creates and drops order_screen_app, with up() driving a MigrationScript by hand because it needs
 * other logging than checked() gives.
 */
#include "services/db/migrations/orderscreenappmigration.h"

#include "services/db/migrations/migrationscript.h"

QString OrderScreenAppMigration::name() const
{
    return QStringLiteral("OrderScreenMigration");
}

bool OrderScreenAppMigration::up(const QSqlDatabase& db)
{
    MigrationScript script(db, VL_MIGRATION_SITE, name(), MigrationScript::ErrorLine::None);
    script.run(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS order_screen_app (uuid TEXT PRIMARY KEY,name TEXT,data TEXT,terminal_user_id "
        "INTEGER,created_by INTEGER,created_at INTEGER,updated_at INTEGER, deleted_at INTEGER,UNIQUE (\"uuid\" ASC) ON "
        "CONFLICT REPLACE)"));
    // With ErrorLine::None a failed CREATE writes no error line, and the end line still follows;
    // the false returned here is the only sign of the failure.
    return script.finishAlways();
}

bool OrderScreenAppMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(),
                                 {QStringLiteral("DROP TABLE IF EXISTS order_screen_app")});
}
