/*
 * Adds to menu those of four columns it lacks, driven by a table that pairs each column name with
 * its statement; down tries to drop all four.
 */
#include "services/db/migrations/menustoppedfavoritefields.h"

#include "services/db/migrations/migrationscript.h"
#include "services/db/migrations/storeschema.h"

namespace {

// Used for the log lines only; the name recorded in the store comes from name().
const char* const logName = "MenuStoppedFavoriteFields";

// The name is what up looks for in the schema and must be the column that the statement adds.
struct AddedColumn {
    const char* name;
    const char* statement;
};

const AddedColumn added[] = {
    {"favorite_by", "ALTER TABLE menu ADD COLUMN favorite_by INTEGER;"},
    {"favorite_at", "ALTER TABLE menu ADD COLUMN favorite_at INTEGER;"},
    {"stopped_by", "ALTER TABLE menu ADD COLUMN stopped_by INTEGER;"},
    {"stopped_at", "ALTER TABLE menu ADD COLUMN stopped_at INTEGER;"},
};

} // namespace

QString MenuStoppedFavoriteFields::name() const
{
    return QStringLiteral("MenuFavoriteMigration");
}

bool MenuStoppedFavoriteFields::up(const QSqlDatabase& db)
{
    MigrationScript script(db, VL_MIGRATION_SITE, QLatin1String(logName));
    // One reading before the loop is enough, since the four names differ.
    const QStringList present = StoreSchema::columns(db, QStringLiteral("menu"));
    for (const AddedColumn& column : added) {
        // With favorite_by and favorite_at present, only the two stopped columns are added; with
        // all four present, no statement runs.
        if (!present.contains(QLatin1String(column.name), Qt::CaseInsensitive))
            script.run(QLatin1String(column.statement));
    }
    return script.finish();
}

bool MenuStoppedFavoriteFields::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, QLatin1String(logName),
                                 {
                                     QStringLiteral("ALTER TABLE menu DROP COLUMN favorite_by"),
                                     QStringLiteral("ALTER TABLE menu DROP COLUMN favorite_at"),
                                     QStringLiteral("ALTER TABLE menu DROP COLUMN stopped_by"),
                                     QStringLiteral("ALTER TABLE menu DROP COLUMN stopped_at"),
                                 });
}
