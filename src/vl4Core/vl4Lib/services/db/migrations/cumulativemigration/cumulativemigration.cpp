/*
 * Builds a whole schema from an SQL resource plus the tables of LocalSyncTablesMigration, and
 * tears it down with a second resource.
 */
#include "services/db/migrations/cumulativemigration/cumulativemigration.h"

#include "services/db/migrations/localsynctablesmigration.h"
#include "services/db/migrations/migrationscript.h"
#include "services/db/migrations/sqlscript.h"

QString CumulativeMigration::name() const
{
    return QStringLiteral("CumulativeMigration");
}

bool CumulativeMigration::up(const QSqlDatabase& db)
{
    MigrationScript script(db, VL_MIGRATION_SITE, name());
    script.runCreateScript(QString::fromLatin1(UpScript), "virtual bool CumulativeMigration::up(const QSqlDatabase &)");
    // The local sync's tables are made where an existing store gets them.
    LocalSyncTablesMigration::create(script);
    // Both parts went through the same script object, so this one result answers for the resource
    // statements and the local sync tables together.
    return script.finish();
}

bool CumulativeMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), SqlScript::resource(QString::fromLatin1(DownScript)));
}
