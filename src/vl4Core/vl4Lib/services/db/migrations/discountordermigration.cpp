/*
 * Adds three discount columns to the order table and resets the stored last_update. Going down
 * drops the columns but leaves last_update alone.
 */
#include "services/db/migrations/discountordermigration.h"

#include "services/db/migrations/migrationscript.h"

QString DiscountOrderMigration::name() const
{
    return QStringLiteral("DiscountOrderMigration");
}

bool DiscountOrderMigration::up(const QSqlDatabase& db)
{
    // ORDER is an SQL keyword, so the table name must stay quoted. The UPDATE changes an existing
    // last_update row only; without one it does nothing and still succeeds.
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE `order` ADD COLUMN discount_id INTEGER;"),
        QStringLiteral("ALTER TABLE `order` ADD COLUMN discount_base_percent INTEGER;"),
        QStringLiteral("ALTER TABLE `order` ADD COLUMN discount_base_sum INTEGER;"),
        QStringLiteral("UPDATE config SET value = 0 WHERE key = 'last_update'"),
    });
}

bool DiscountOrderMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE `order` DROP COLUMN discount_id"),
        QStringLiteral("ALTER TABLE `order` DROP COLUMN discount_base_percent"),
        QStringLiteral("ALTER TABLE `order` DROP COLUMN discount_base_sum"),
    });
}
