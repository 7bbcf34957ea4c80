/*
 * Adds a flag column with a default to discount and drops it again.
 */
#include "services/db/migrations/discountreplenishmenwithexpensemigration.h"

#include "services/db/migrations/migrationscript.h"

QString DiscountReplenishmenWithExpenseMigration::name() const
{
    // This text, not the class name, is what the journal holds, and the two are spelled
    // differently.
    return QStringLiteral("DiscountReplenishmentWithExpenseMigration");
}

bool DiscountReplenishmenWithExpenseMigration::up(const QSqlDatabase& db)
{
    // SQLite stores TRUE as 1; an insert that leaves the column out also gets 1.
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE `discount` ADD COLUMN is_replenishment_with_expense_bonus BOOLEAN DEFAULT TRUE"),
    });
}

bool DiscountReplenishmenWithExpenseMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE `discount` DROP COLUMN is_replenishment_with_expense_bonus;"),
    });
}
