/*
 * Creates the docs_in_box table and gives receipt_item two more text columns, each direction being
 * one statement list handed to MigrationScript.
 */
#include "services/db/migrations/dxbxmigration.h"

#include "services/db/migrations/migrationscript.h"

QString DxbxMigration::name() const
{
    return QStringLiteral("DxbxMigration");
}

// SQLite has no IF NOT EXISTS for ADD COLUMN, so only the table statement can be repeated on a
// store that already has this step.
bool DxbxMigration::up(const QSqlDatabase& db)
{
    // The conflict clause makes an insert with a known uuid replace the old row.
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("CREATE TABLE IF NOT EXISTS docs_in_box (uuid TEXT PRIMARY KEY,operation TEXT,receipt_uuid TEXT,body TEXT,legal_entity_id INTEGER,nomenclature_id INTEGER,dxbx_item_uuid TEXT,receipt_item_uuid TEXT,receipt_identity_uuid TEXT,is_send BOOLEAN,answer TEXT,status TEXT,created_at TEXT,updated_at TEXT,deleted_at INTEGER,UNIQUE (\"uuid\" ASC) ON CONFLICT REPLACE)"),
        QStringLiteral(" ALTER TABLE receipt_item ADD COLUMN egais_status TEXT; "),
        QStringLiteral(" ALTER TABLE receipt_item ADD COLUMN egais_description TEXT;"),
    });
}

bool DxbxMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("DROP TABLE IF EXISTS docs_in_box"),
    });
}
