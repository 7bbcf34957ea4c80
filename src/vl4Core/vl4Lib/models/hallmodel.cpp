/*
 * Loads the halls that are not deleted and supplies a removal statement that spares a hall whose
 * uuid a table still holds.
 */
#include "models/hallmodel.h"

namespace {

using Record = Hall;

const ModelDefinition<Record>& modelDefinition()
{
    // The name `table` needs its backquotes because TABLE is an SQL keyword.
    static const ModelDefinition<Record> definition{
        .tag = "[MODEL][HALL]",
        .file = "hallmodel.cpp",
        .loadSql = "SELECT * FROM hall WHERE deleted_at IS NULL ORDER BY created_at ASC;",
        .removeSql = " DELETE FROM hall WHERE deleted_at IS NOT NULL AND uuid NOT IN ( SELECT hall_uuid FROM "
                     "`table` WHERE hall_uuid IS NOT NULL )",
        .roles = {
            VL_FIELD_ROLE(257, "idRole", id),
            VL_FIELD_ROLE(258, "uuidRole", uuid),
            VL_FIELD_ROLE(259, "textRole", name),
        },
    };
    return definition;
}

} // namespace

HallModel::HallModel(QObject* parent)
    : RecordListModel<Hall>(modelDefinition(), parent)
{
}
