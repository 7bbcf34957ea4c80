/*
 * Adds two columns to nomenclature and drops them again, with up() stopping at the first failure
 * and down() ignoring failures.
 */
#include "services/db/migrations/nomenclaturescalemigration.h"

#include "services/db/migrations/migrationscript.h"

QString NomenclatureScaleMigration::name() const
{
    return QStringLiteral("NomenclatureScaleMigration");
}

bool NomenclatureScaleMigration::up(const QSqlDatabase& db)
{
    // Neither column has a default, so items already stored read NULL in both until something
    // writes them.
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE nomenclature ADD COLUMN scale_name TEXT"),
        QStringLiteral("ALTER TABLE nomenclature ADD COLUMN scale_value INTEGER"),
    });
}

bool NomenclatureScaleMigration::down(const QSqlDatabase& db)
{
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE nomenclature DROP COLUMN scale_name"),
        QStringLiteral("ALTER TABLE nomenclature DROP COLUMN scale_value"),
    });
}
