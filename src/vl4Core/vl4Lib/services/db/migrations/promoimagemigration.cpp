/*
 * Creates and drops the table promo_image, one statement per direction.
 */
#include "services/db/migrations/promoimagemigration.h"

#include "services/db/migrations/migrationscript.h"

QString PromoImageMigration::name() const
{
    return QStringLiteral("PromoImageMigration");
}

bool PromoImageMigration::up(const QSqlDatabase& db)
{
    // An insert has to supply image, which is NOT NULL without a default. The three flags default
    // to 1, so a row that leaves them out is active and marked for both screens. A repeated uuid
    // replaces the earlier row.
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("CREATE TABLE IF NOT EXISTS `promo_image` (uuid TEXT PRIMARY KEY,name TEXT,is_active INTEGER NOT NULL DEFAULT 1,image TEXT NOT NULL,is_order_screen INTEGER DEFAULT 1,is_queue INTEGER DEFAULT 1,start_at TEXT,end_at TEXT,schedule TEXT,timeout INTEGER, created_by TEXT,created_at TEXT,updated_at TEXT,deleted_at TEXT,UNIQUE (\"uuid\" ASC) ON CONFLICT REPLACE)"),
    });
}

bool PromoImageMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("DROP TABLE IF EXISTS `promo_image`"),
    });
}
