/*
 * Adds sort_position to menu_category and drops it again, one statement per direction.
 */
#include "services/db/migrations/sortmenucategoriesmigration.h"

#include "services/db/migrations/migrationscript.h"

QString SortMenuCategoriesMigration::name() const
{
    return QStringLiteral("SortMenuCategoriesMigration");
}

bool SortMenuCategoriesMigration::up(const QSqlDatabase& db)
{
    // Existing categories get NULL as their position, since the column has no default.
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral(" ALTER TABLE menu_category  ADD COLUMN sort_position INTEGER;"),
    });
}

bool SortMenuCategoriesMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE menu_category DROP COLUMN sort_position"),
    });
}
