/*
 * Creates order_delivery and extends the existing order table with two columns; down() takes both
 * changes back without looking at the results.
 */
#include "services/db/migrations/orderdeliverymigration.h"

#include "services/db/migrations/migrationscript.h"

QString OrderDeliveryMigration::name() const
{
    return QStringLiteral("OrderDeliveryMigration");
}

bool OrderDeliveryMigration::up(const QSqlDatabase& db)
{
    // ORDER is an SQL keyword, so the table name needs its backticks. The defaults also apply to
    // rows already stored: an old order reads source 'local' and source_type 'self'. In
    // order_delivery, a second row with the same uuid replaces the first.
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("CREATE TABLE IF NOT EXISTS order_delivery (id INTEGER,uuid TEXT,order_uuid TEXT,arrivement_date INTEGER,change INTEGER,additional_phone_numbers TEXT,client_name TEXT,phone_number TEXT,pickup_code TEXT,real_phone_number TEXT,created_at INTEGER,updated_at INTEGER,deleted_at INTEGER,UNIQUE (\"uuid\" ASC) ON CONFLICT REPLACE)"),
        QStringLiteral("ALTER TABLE `order` ADD COLUMN source TEXT DEFAULT 'local';"),
        QStringLiteral("ALTER TABLE `order` ADD COLUMN source_type TEXT DEFAULT 'self';"),
    });
}

bool OrderDeliveryMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("DROP TABLE IF EXISTS order_delivery"),
        QStringLiteral("ALTER TABLE `order` DROP COLUMN source"),
        QStringLiteral("ALTER TABLE `order` DROP COLUMN source_type"),
    });
}
