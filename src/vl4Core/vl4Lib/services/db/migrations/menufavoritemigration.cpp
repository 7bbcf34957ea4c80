/*
 * Adds the is_favorite, is_stopped and stopped_comment columns to menu and drops them again
 * through MigrationScript.
 */
#include "services/db/migrations/menufavoritemigration.h"

#include "services/db/migrations/migrationscript.h"

QString MenuFavoriteMigration::name() const
{
    return QStringLiteral("MenuFavoriteMigration");
}

// Items already stored get NULL in the new columns, not 0, so a query for unmarked items has to
// accept both.
bool MenuFavoriteMigration::up(const QSqlDatabase& db)
{
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE menu ADD COLUMN is_favorite BOOLEAN;"),
        QStringLiteral("ALTER TABLE menu ADD COLUMN is_stopped BOOLEAN;"),
        QStringLiteral("ALTER TABLE menu ADD COLUMN stopped_comment BOOLEAN;"),
    });
}

bool MenuFavoriteMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE menu DROP COLUMN is_favorite"),
        QStringLiteral("ALTER TABLE menu DROP COLUMN is_stopped"),
        QStringLiteral("ALTER TABLE menu DROP COLUMN stopped_comment"),
    });
}
