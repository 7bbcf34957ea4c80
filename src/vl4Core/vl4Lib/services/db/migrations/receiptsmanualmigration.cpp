/*
 * Creates the two tables for manual receipts, extends receipt_payment and receipt_fiscal by a
 * column each, and resets a stored value in config. The statements of up() run in list order and
 * stop at the first failure.
 */
#include "services/db/migrations/receiptsmanualmigration.h"

#include "services/db/migrations/migrationscript.h"

QString ReceiptsManualMigration::name() const
{
    return QStringLiteral("ReceiptsManualMigration");
}

bool ReceiptsManualMigration::up(const QSqlDatabase& db)
{
    // The reset of last_update comes last, so it runs only once the tables and columns are in
    // place. If config has no such key, the UPDATE changes no row and still counts as a success.
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("CREATE TABLE IF NOT EXISTS receipt_manual_item (id INTEGER,uuid TEXT,receipt_manual_uuid TEXT,nomenclature_uuid TEXT,name TEXT,price INTEGER,quantity INTEGER,total INTEGER,vat TEXT,created_by INTEGER,created_at TEXT,updated_at TEXT,deleted_at TEXT,UNIQUE (\"uuid\" ASC) ON CONFLICT REPLACE)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS receipt_manual (id INTEGER,uuid TEXT,shift_uuid TEXT,legal_entity_uuid TEXT,invoice_uuid TEXT,type TEXT,taxation TEXT,correction_type TEXT,correction_base_date TEXT,correction_base_number INTEGER,cash INTEGER,cashless INTEGER,other INTEGER,credit INTEGER,prepay INTEGER,total INTEGER,created_by INTEGER,created_at TEXT,updated_at TEXT,deleted_at TEXT,UNIQUE (\"uuid\" ASC) ON CONFLICT REPLACE)"),
        QStringLiteral("ALTER TABLE `receipt_payment` ADD COLUMN slip_text TEXT;"),
        QStringLiteral("ALTER TABLE `receipt_fiscal` ADD COLUMN receipt_manual_uuid TEXT;"),
        QStringLiteral("UPDATE config SET value = 0 WHERE key = 'last_update'"),
    });
}

bool ReceiptsManualMigration::down(const QSqlDatabase& db)
{
    // The value of last_update is not put back either, since the old one is not kept anywhere
    // here.
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("DROP TABLE IF EXISTS receipt_manual_item"),
        QStringLiteral("DROP TABLE IF EXISTS receipt_manual"),
    });
}
