/*
 * Adds seven columns across receipt_item_recipe_change, recipe_item and recipe_change, and drops
 * the same seven again. The tables must exist beforehand, because ALTER TABLE does not create
 * them.
 */
#include "services/db/migrations/recipechangeaddmigration.h"

#include "services/db/migrations/migrationscript.h"

QString RecipeChangeAddMigration::name() const
{
    return QStringLiteral("RecipeChangeAddMigration");
}

bool RecipeChangeAddMigration::up(const QSqlDatabase& db)
{
    // Rows already stored read 0 in is_removed and can_remove and NULL in the other five columns.
    // If the fifth statement fails, the last two are not run and up() returns false, with four
    // columns already added in the caller's transaction.
    return MigrationScript::checked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE `receipt_item_recipe_change` ADD COLUMN removed_nomenclature_uuid TEXT;"),
        QStringLiteral("ALTER TABLE `receipt_item_recipe_change` ADD COLUMN removed_nomenclature_recipe_uuid TEXT;"),
        QStringLiteral("ALTER TABLE `receipt_item_recipe_change` ADD COLUMN is_removed BOOLEAN DEFAULT 0;"),
        QStringLiteral("ALTER TABLE `receipt_item_recipe_change` ADD COLUMN step_quantity NUMERIC;"),
        QStringLiteral("ALTER TABLE `recipe_item` ADD COLUMN can_remove BOOLEAN DEFAULT 0;"),
        QStringLiteral("ALTER TABLE `recipe_item` ADD COLUMN nomenclature_recipe_id INTEGER;"),
        QStringLiteral("ALTER TABLE `recipe_change` ADD COLUMN max_steps INTEGER;"),
    });
}

bool RecipeChangeAddMigration::down(const QSqlDatabase& db)
{
    // Each DROP is tried on its own, so a column that is missing does not keep the later ones from
    // being dropped.
    return MigrationScript::unchecked(db, VL_MIGRATION_SITE, name(), {
        QStringLiteral("ALTER TABLE `receipt_item_recipe_change` DROP COLUMN removed_nomenclature_uuid"),
        QStringLiteral("ALTER TABLE `receipt_item_recipe_change` DROP COLUMN removed_nomenclature_recipe_uuid"),
        QStringLiteral("ALTER TABLE `receipt_item_recipe_change` DROP COLUMN is_removed"),
        QStringLiteral("ALTER TABLE `receipt_item_recipe_change` DROP COLUMN step_quantity"),
        QStringLiteral("ALTER TABLE `recipe_item` DROP COLUMN can_remove"),
        QStringLiteral("ALTER TABLE `recipe_item` DROP COLUMN nomenclature_recipe_id"),
        QStringLiteral("ALTER TABLE `recipe_change` DROP COLUMN max_steps"),
    });
}
