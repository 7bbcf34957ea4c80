/*
 * Tells RecordListModel how to read the categories, which deleted ones to clean up and which
 * fields views can ask for; loading, locking and publishing are done by that base class.
 */
#include "models/menucategoriesmodel.h"

namespace {

using Record = MenuCategories;

const ModelDefinition<Record>& modelDefinition()
{
    // The LEFT JOIN keeps a category without menu rows, with a count of 0, so that HAVING can
    // still admit it for an undeleted child: an empty parent with one such child is loaded, an
    // empty leaf is not. The clean-up keeps a deleted category while a menu row refers to it. Its
    // inner IS NOT NULL matters, since a single NULL in the list would keep NOT IN from ever being
    // true.
    static const ModelDefinition<Record> definition{
        .tag = "[MODEL][MENUCATEGORIES]",
        .file = "menucategoriesmodel.cpp",
        .loadSql = " SELECT mc.*, count(m.id)  FROM menu_category mc  LEFT JOIN menu m ON m.category_id = mc.id  "
                   "WHERE mc.deleted_at IS NULL  GROUP BY mc.id  HAVING count(m.id) > 0 OR  EXISTS (     SELECT 1  "
                   "   FROM menu_category child     WHERE child.parent_id = mc.id     AND child.deleted_at IS NULL "
                   " )  ORDER BY mc.sort_position ",
        .removeSql = " DELETE FROM menu_category  WHERE deleted_at IS NOT NULL AND id NOT IN ( SELECT category_id "
                     "FROM menu WHERE category_id IS NOT NULL )",
        .roles = {
            VL_FIELD_ROLE(257, "menuId", id),
            VL_FIELD_ROLE(258, "menuUuid", uuid),
            VL_FIELD_ROLE(259, "parentId", parent_id),
            VL_FIELD_ROLE(260, "name", name),
            VL_FIELD_ROLE(261, "image", image),
            VL_FIELD_ROLE(262, "icon", icon),
            VL_FIELD_ROLE(263, "iconColor", icon_color),
            VL_FIELD_ROLE(264, "backgroundColor", background_color),
            VL_FIELD_ROLE(265, "sortPosition", sort_position),
            VL_FIELD_ROLE(266, "createdAt", created_at),
            VL_FIELD_ROLE(267, "updatedAt", updated_at),
            VL_FIELD_ROLE(268, "deletedAt", deleted_at),
        },
    };
    return definition;
}

} // namespace

MenuCategoriesModel::MenuCategoriesModel(QObject* parent)
    : RecordListModel<MenuCategories>(modelDefinition(), parent)
{
}
