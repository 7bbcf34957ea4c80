/*
 * Supplies the query, the clean-up and the view roles from which RecordListModel serves the
 * recipes; it adds no lookups or writes of its own.
 */
#include "models/recipemodel.h"

namespace {

using Record = Recipe;

const ModelDefinition<Record>& modelDefinition()
{
    // Since deleted recipes are loaded until the clean-up and a new load have run, "deletedAtRole"
    // is what lets a view tell them apart. There is no `key`, so the id index stays empty and
    // findByKey would find nothing; a lookup by id has to scan with findFirst. Row numbers are not
    // ids: recipes 3 and 7 alone are rows 0 and 1.
    static const ModelDefinition<Record> definition{
        .tag = "[MODEL][RECIPE]",
        .file = "recipemodel.cpp",
        .loadSql = "SELECT * FROM recipe ORDER BY id ASC;",
        .removeSql = "DELETE FROM recipe WHERE deleted_at IS NOT NULL;",
        .roles = {
            VL_FIELD_ROLE(257, "idRole", id),
            VL_FIELD_ROLE(258, "uuidRole", uuid),
            VL_FIELD_ROLE(259, "nomenclatureIdRole", nomenclature_id),
            VL_FIELD_ROLE(260, "isDefaultRole", is_default),
            VL_FIELD_ROLE(261, "nameRole", name),
            VL_FIELD_ROLE(262, "priceRole", price),
            VL_FIELD_ROLE(263, "quantityRole", quantity),
            VL_FIELD_ROLE(264, "activeFromRole", active_from),
            VL_FIELD_ROLE(265, "activeToRole", active_to),
            VL_FIELD_ROLE(266, "createdAtRole", created_at),
            VL_FIELD_ROLE(267, "updatedAtRole", updated_at),
            VL_FIELD_ROLE(268, "deletedAtRole", deleted_at),
            VL_FIELD_ROLE(269, "quantityInRole", quantity_in),
            VL_FIELD_ROLE(270, "minQuantityInRole", min_quantity_in),
            VL_FIELD_ROLE(271, "stepQuantityInRole", step_quantity_in),
            VL_FIELD_ROLE(272, "processDescriptionRole", process_description),
        },
    };
    return definition;
}

} // namespace

RecipeModel::RecipeModel(QObject* parent)
    : RecordListModel<Recipe>(modelDefinition(), parent)
{
}
