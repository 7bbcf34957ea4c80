/*
 * Creates the docs_in_box_marking table and drops it, with its rows, on the way down.
 */
#include "services/db/migrations/dxbxmarkingmigration.h"

#include "services/db/migrations/migrationscript.h"

QString DxbxMarkingMigration::name() const
{
    return QStringLiteral("DxbxMarkingMigration");
}

bool DxbxMarkingMigration::up(const QSqlDatabase& db)
{
    // An existing table of that name is kept as it is. Inserting a stored id again replaces its
    // row.
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("CREATE TABLE IF NOT EXISTS docs_in_box_marking (id TEXT PRIMARY KEY,name TEXT,gtin TEXT,UNIQUE (\"id\" ASC) ON CONFLICT REPLACE)"),
    });
}

bool DxbxMarkingMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("DROP TABLE IF EXISTS docs_in_box_marking"),
    });
}
