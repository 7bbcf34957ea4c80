/*
 * Supplies the query, clean-up, view roles and id index from which RecordListModel serves the
 * options of recipe changes, and looks single ones up by id.
 */
#include "models/recipechangetomodel.h"

namespace {

using Record = RecipeChangeTo;

const ModelDefinition<Record>& modelDefinition()
{
    // Role 259 has a name but no getter, so a view that asks for it gets an empty QVariant on
    // every row. The clean-up looks at deleted_at alone and checks no references from other
    // tables.
    static const ModelDefinition<Record> definition{
        .tag = "[MODEL][RECIPECHANGETO]",
        .file = "recipechangetomodel.cpp",
        .loadSql = "SELECT * FROM recipe_change_to ORDER BY id ASC;",
        .removeSql = "DELETE FROM recipe_change_to WHERE deleted_at IS NOT NULL",
        .roles = {
            VL_FIELD_ROLE(257, "idRole", id),
            VL_FIELD_ROLE(258, "priceRole", price),
            {259, "recipeChangeUuidRole", nullptr},
            VL_FIELD_ROLE(260, "nomenclatureIdRole", nomenclature_id),
            VL_FIELD_ROLE(261, "nomenclatureRecipeIdRole", nomenclature_recipe_id),
            VL_FIELD_ROLE(262, "createdAtRole", created_at),
            VL_FIELD_ROLE(263, "updatedAtRole", updated_at),
        },
        .key = [](const Record& r) { return r.id; },
    };
    return definition;
}

} // namespace

RecipeChangeToModel::RecipeChangeToModel(QObject* parent)
    : RecordListModel<RecipeChangeTo>(modelDefinition(), parent)
{
}

RecipeChangeTo RecipeChangeToModel::getById(int id) const
{
    // Goes through the hash index built from `key` above; without that function the index would
    // stay empty and each lookup would return an empty record.
    return findByKey(id);
}
