/*
 * Swaps the barcode table for an empty one of a new layout and sets the stored last_update to 0.
 * Going down runs no statements.
 */
#include "services/db/migrations/barcodenomenclaturemigration.h"

#include "services/db/migrations/migrationscript.h"

QString BarcodeNomenclatureMigration::name() const
{
    return QStringLiteral("BarcodeNomenclatureMigration");
}

bool BarcodeNomenclatureMigration::up(const QSqlDatabase& db)
{
    MigrationScript script(db, VL_MIGRATION_SITE, name());
    // The drop has to come first: with the old table still there, CREATE TABLE IF NOT EXISTS would
    // do nothing and keep its layout.
    script.runIgnored(QStringLiteral("DROP TABLE IF EXISTS barcode"));
    // Inserting an id that is already present replaces the earlier row.
    script.run({
        QStringLiteral("CREATE TABLE IF NOT EXISTS barcode (id INTEGER,menu_id INTEGER,nomenclature_id INTEGER,barcode "
                       "TEXT NOT NULL,created_at INTEGER,updated_at INTEGER,deleted_at INTEGER,UNIQUE (\"id\" ASC) ON "
                       "CONFLICT REPLACE)"),
        QStringLiteral(" UPDATE config SET value = 0 WHERE key = 'last_update'"),
    });
    return script.finish();
}

bool BarcodeNomenclatureMigration::down(const QSqlDatabase& db)
{
    // The first layout cannot hold the barcodes of nomenclature items; the
    // table stays as it is.
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {});
}
