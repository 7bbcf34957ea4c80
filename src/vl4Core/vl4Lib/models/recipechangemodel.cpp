/*
 * Supplies the query, clean-up, view roles and id index from which RecordListModel serves the
 * recipe changes, and looks single ones up by id.
 */
#include "models/recipechangemodel.h"

namespace {

using Record = RecipeChange;

const ModelDefinition<Record>& modelDefinition()
{
    // Deleted rows are loaded too, and no role tells them apart. "priceRole" is listed among the
    // role names but has no getter, so data() gives an empty QVariant for it.
    static const ModelDefinition<Record> definition{
        .tag = "[MODEL][RECIPECHANGE]",
        .file = "recipechangemodel.cpp",
        .loadSql = "SELECT * FROM recipe_change ORDER BY id ASC;",
        .removeSql = "DELETE FROM recipe_change WHERE deleted_at IS NOT NULL",
        .roles = {
            VL_FIELD_ROLE(257, "idRole", id),
            VL_FIELD_ROLE(258, "uuidRole", uuid),
            {259, "priceRole", nullptr},
            VL_FIELD_ROLE(260, "nameRole", name),
            VL_FIELD_ROLE(261, "createdAtRole", created_at),
            VL_FIELD_ROLE(262, "updatedAtRole", updated_at),
        },
        .key = [](const Record& r) { return r.id; },
    };
    return definition;
}

} // namespace

RecipeChangeModel::RecipeChangeModel(QObject* parent)
    : RecordListModel<RecipeChange>(modelDefinition(), parent)
{
}

RecipeChange RecipeChangeModel::getById(int id) const
{
    // Reads the newest published rows, which can be ahead of what the views show until their reset
    // has run.
    return findByKey(id);
}
