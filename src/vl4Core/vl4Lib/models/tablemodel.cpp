/*
 * Supplies the SQL statements and role names with which the shared record list loads, cleans up
 * and shows the tables of the halls.
 */
#include "models/tablemodel.h"

namespace {

using Record = Table;

const ModelDefinition<Record>& modelDefinition()
{
    // Removal keeps a deleted table while an order still refers to it. The subquery leaves out
    // NULLs because a single NULL in a NOT IN list would keep the condition from ever being true,
    // and nothing would be removed.
    static const ModelDefinition<Record> definition{
        .tag = "[MODEL][TABLE]",
        .file = "tablemodel.cpp",
        .loadSql = "SELECT t.* FROM `table` t WHERE deleted_at IS NULL;",
        .removeSql = " DELETE FROM `table`  WHERE deleted_at IS NOT NULL AND uuid NOT IN ( SELECT table_uuid FROM "
                     "`order` WHERE table_uuid IS NOT NULL )",
        .roles = {
            VL_FIELD_ROLE(257, "idRole", id),
            VL_FIELD_ROLE(258, "uuidRole", uuid),
            VL_FIELD_ROLE(259, "hallUuidRole", hall_uuid),
            VL_FIELD_ROLE(260, "nameRole", name),
            VL_FIELD_ROLE(261, "xRole", x),
            VL_FIELD_ROLE(262, "yRole", y),
            VL_FIELD_ROLE(263, "widthRole", width),
            VL_FIELD_ROLE(264, "heightRole", height),
            VL_FIELD_ROLE(265, "shapeRole", shape),
            VL_FIELD_ROLE(266, "maxGuestRole", max_guests),
        },
    };
    return definition;
}

} // namespace

TableModel::TableModel(QObject* parent)
    : RecordListModel<Table>(modelDefinition(), parent)
{
}
