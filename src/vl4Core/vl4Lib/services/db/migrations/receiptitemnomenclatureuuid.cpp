/*
 * Adds nomenclature_uuid to receipt_item and drops it again, using the checked form in both
 * directions.
 */
#include "services/db/migrations/receiptitemnomenclatureuuid.h"

#include "services/db/migrations/migrationscript.h"

QString ReceiptItemNomenclatureUuid::name() const
{
    return QStringLiteral("ReceiptItemNomenclatureUuid");
}

bool ReceiptItemNomenclatureUuid::up(const QSqlDatabase& db)
{
    // Receipt items stored before this step keep NULL in the new column, since nothing fills it
    // from existing data here.
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(),
                               {QStringLiteral("ALTER TABLE receipt_item ADD COLUMN nomenclature_uuid TEXT;")});
}

bool ReceiptItemNomenclatureUuid::down(const QSqlDatabase& db)
{
    // The one down that reports its failure.
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(),
                               {QStringLiteral("ALTER TABLE receipt_item DROP COLUMN nomenclature_uuid")});
}
