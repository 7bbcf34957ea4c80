/*
 * Holds the menu rows in memory and keeps them in step with items written through the model. The
 * definition tells RecordListModel what to load, clean up, expose and index. A write goes to the
 * database first; only then does modifyRows run merge() on a copy of the rows and publish the
 * result. Loads asked for earlier and not yet published are dropped and replaced by a new one, so
 * an older read cannot undo the merge.
 */
#include "models/menumodel.h"

#include "devices/shared/continuation.h"
#include "repos/entityrepo.h"

namespace {

using Record = Menu;

const ModelDefinition<Record>& modelDefinition()
{
    // Static, because the model keeps a reference to it and a running load a pointer. Views ask by
    // number, starting at 257 (Qt::UserRole + 1): 264 gives the price, while 267 has no getter and
    // gives an empty QVariant. The clean-up spares a deleted item as long as a receipt_item row
    // refers to it.
    static const ModelDefinition<Record> definition{
        .tag = "[MODEL][MENU]",
        .file = "menumodel.cpp",
        .loadSql = "SELECT * FROM menu WHERE is_active = 1 AND deleted_at IS NULL ORDER BY sort_position",
        .removeSql = "DELETE FROM menu WHERE deleted_at IS NOT NULL AND id NOT IN ( SELECT menu_id FROM receipt_item "
                     "WHERE menu_id IS NOT NULL )",
        .namedRoles = false,
        .roles = {
            VL_FIELD_ROLE(257, nullptr, id),
            VL_FIELD_ROLE(258, nullptr, uuid),
            VL_FIELD_ROLE(259, nullptr, legal_entity_uuid),
            VL_FIELD_ROLE(260, nullptr, category_id),
            ModelRole<Record>{261, nullptr, [](const Record& r) { return QVariant(r.tableName()); }},
            VL_FIELD_ROLE(262, nullptr, vat),
            VL_FIELD_ROLE(263, nullptr, taxation),
            VL_FIELD_ROLE(264, nullptr, price),
            VL_FIELD_ROLE(265, nullptr, is_bulk),
            VL_FIELD_ROLE(266, nullptr, is_active),
            {267, nullptr, nullptr},
            VL_FIELD_ROLE(268, nullptr, department_id),
            VL_FIELD_ROLE(269, nullptr, sort_position),
            VL_FIELD_ROLE(270, nullptr, image),
            VL_FIELD_ROLE(271, nullptr, icon),
            VL_FIELD_ROLE(272, nullptr, icon_color),
            VL_FIELD_ROLE(273, nullptr, created_at),
            VL_FIELD_ROLE(274, nullptr, updated_at),
            VL_FIELD_ROLE(275, nullptr, deleted_at),
            VL_FIELD_ROLE(276, nullptr, measurement),
            VL_FIELD_ROLE(277, nullptr, description),
            VL_FIELD_ROLE(278, nullptr, compound),
            VL_FIELD_ROLE(279, nullptr, allergens),
            VL_FIELD_ROLE(280, nullptr, carbohydrate),
            VL_FIELD_ROLE(281, nullptr, fat),
            VL_FIELD_ROLE(282, nullptr, protein),
            VL_FIELD_ROLE(283, nullptr, kilocalories),
            VL_FIELD_ROLE(284, nullptr, kkt_payment_object_id),
            VL_FIELD_ROLE(285, nullptr, nomenclature_id),
            VL_FIELD_ROLE(286, nullptr, is_favorite),
            VL_FIELD_ROLE(287, nullptr, favorite_by),
            VL_FIELD_ROLE(288, nullptr, favorite_at),
        },
        .key = [](const Record& r) { return r.id; },
    };
    return definition;
}

// Puts a written item into the rows (see MenuModel::insert).
void merge(QList<Menu>& rows, const Menu& menu)
{
    bool overwritten = false;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (rows.at(row).id != menu.id)
            continue;
        if (menu.deleted_at != 0) {
            // Later rows move up by one here; modifyRows rebuilds the id index after the merge, so
            // its row numbers stay right.
            rows.removeAt(row);
            return;
        }
        // The item keeps its row even if its sort_position has changed; the next load sorts again.
        // With ids 4 and 9 loaded, writing 9 replaces row 1 and writing an undeleted 12 adds row
        // 2.
        rows[row] = menu;
        overwritten = true;
    }
    if (!overwritten)
        rows.append(menu);
}

} // namespace

MenuModel::MenuModel(QObject* parent) : RecordListModel<Menu>(modelDefinition(), parent)
{
}

Menu MenuModel::getById(int id) const
{
    return findByKey(id);
}

VoidFuture MenuModel::insert(const Menu& menu)
{
    const ModelDefinition<Record>* definition = &modelDefinition();
    // The continuation holds its own copy of the item, as it may run after the caller's object is
    // gone. The inner lambda can borrow that copy because modifyRows calls it before returning.
    return vl::onFailed(vl::then(EntityRepo::insert(menu),
                            [this, menu] { modifyRows([&menu](QList<Menu>& rows) { merge(rows, menu); }); }),
        [definition](const AppException& error) {
            logFailure(definition->tag, OpSave, error, definition->file, __LINE__);
            // Raised again so that the returned future still fails after the logging.
            error.raise();
        });
}
