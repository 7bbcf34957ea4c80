/*
 * Adds payment_type_id to shift_transaction and drops it again, one statement per direction.
 */
#include "services/db/migrations/paymenttransactionmigration.h"

#include "services/db/migrations/migrationscript.h"

QString PaymentTransactionMigration::name() const
{
    return QStringLiteral("PaymentTransactionMigration");
}

bool PaymentTransactionMigration::up(const QSqlDatabase& db)
{
    // The column may be NULL and has no default, so transactions stored earlier carry no payment
    // type afterwards.
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE shift_transaction ADD COLUMN payment_type_id INTEGER;"),
    });
}

bool PaymentTransactionMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE shift_transaction DROP COLUMN payment_type_id"),
    });
}
