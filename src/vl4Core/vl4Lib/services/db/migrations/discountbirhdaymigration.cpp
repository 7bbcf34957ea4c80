/*
 * Widens discount by six integer columns and removes them again, both as statement lists run by
 * MigrationScript.
 */
#include "services/db/migrations/discountbirhdaymigration.h"

#include "services/db/migrations/migrationscript.h"

QString DiscountBirhdayMigration::name() const
{
    return QStringLiteral("DiscountBirhdayMigration");
}

bool DiscountBirhdayMigration::up(const QSqlDatabase& db)
{
    // SQLite adds one column per ALTER TABLE, hence six statements. The step relies on the
    // transaction its caller holds: if the fourth statement failed and the first three stayed, the
    // next start would stop at birthday_bonus as a duplicate column. None has a default, so
    // existing discounts read NULL in all six.
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral(" ALTER TABLE discount  ADD COLUMN birthday_bonus INTEGER;"),
        QStringLiteral(" ALTER TABLE discount  ADD COLUMN birthday_before_days INTEGER;"),
        QStringLiteral(" ALTER TABLE discount  ADD COLUMN birthday_after_days INTEGER;"),
        QStringLiteral(" ALTER TABLE discount  ADD COLUMN welcome_bonus INTEGER;"),
        QStringLiteral(" ALTER TABLE discount  ADD COLUMN maximum_payment_with_bonus INTEGER;"),
        QStringLiteral(" ALTER TABLE discount  ADD COLUMN bonus_expired_days INTEGER;"),
    });
}

bool DiscountBirhdayMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE discount DROP COLUMN birthday_bonus"),
        QStringLiteral("ALTER TABLE discount DROP COLUMN birthday_before_days"),
        QStringLiteral("ALTER TABLE discount DROP COLUMN birthday_after_days"),
        QStringLiteral("ALTER TABLE discount DROP COLUMN welcome_bonus"),
        QStringLiteral("ALTER TABLE discount DROP COLUMN maximum_payment_with_bonus"),
        QStringLiteral("ALTER TABLE discount DROP COLUMN bonus_expired_days"),
    });
}
