/*
 * Adds a colour and three percentage limits to menu and drops them again through MigrationScript.
 */
#include "services/db/migrations/maxbonusmenumigration.h"

#include "services/db/migrations/migrationscript.h"

QString MaxBonusMenuMigration::name() const
{
    return QStringLiteral("MaxBonusMenuMigration");
}

// The columns have no default, so items already stored hold NULL in all four, which readers must
// tell apart from a limit of 0. REAL keeps fractions such as 12.5.
bool MaxBonusMenuMigration::up(const QSqlDatabase& db)
{
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE menu ADD COLUMN background_color TEXT;"),
        QStringLiteral("ALTER TABLE menu ADD COLUMN max_discount_percent REAL;"),
        QStringLiteral("ALTER TABLE menu ADD COLUMN max_expense_bonus_percent REAL;"),
        QStringLiteral("ALTER TABLE menu ADD COLUMN max_replenishment_bonus_percent REAL;"),
    });
}

// The four drops do not depend on one another, so their order is free.
bool MaxBonusMenuMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE menu DROP COLUMN background_color;"),
        QStringLiteral("ALTER TABLE menu DROP COLUMN max_discount_percent;"),
        QStringLiteral("ALTER TABLE menu DROP COLUMN max_expense_bonus_percent;"),
        QStringLiteral("ALTER TABLE menu DROP COLUMN max_replenishment_bonus_percent;"),
    });
}
