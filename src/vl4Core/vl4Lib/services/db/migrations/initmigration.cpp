/*
 * Runs the first schema from two SQL resource files: up as a create script, down as a statement
 * list.
 */
#include "services/db/migrations/initmigration.h"

#include "services/db/migrations/migrationscript.h"
#include "services/db/migrations/sqlscript.h"

namespace {

// The ":/" prefix addresses files of Qt's resource system, so a renamed script must also be
// renamed there.
const QString upScript = QStringLiteral(":/db/migrations/initmigration.up.sql");
const QString downScript = QStringLiteral(":/db/migrations/initmigration.down.sql");

} // namespace

QString InitMigration::name() const
{
    return QStringLiteral("InitMigration");
}

bool InitMigration::up(const QSqlDatabase& db)
{
    MigrationScript script(db, VL_MIGRATION_SITE, name());
    script.runCreateScript(upScript, "virtual bool InitMigration::up(const QSqlDatabase &)");
    // The step's result is taken from finish().
    return script.finish();
}

bool InitMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), SqlScript::resource(downScript));
}
