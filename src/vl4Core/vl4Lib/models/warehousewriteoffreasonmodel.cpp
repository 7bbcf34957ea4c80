/*
 * Gives the shared record list its statements and roles for write-off reasons; loading, clean-up
 * and row access come from the base class.
 */
#include "models/warehousewriteoffreasonmodel.h"

namespace {

using Record = WarehouseWriteoffReason;

const ModelDefinition<Record>& modelDefinition()
{
    // A function-local static is built once, on the first call, and lives until the program ends,
    // so the reference handed to the base class stays valid for each model.
    static const ModelDefinition<Record> definition{
        .tag = "[MODEL][WAREHOUSEWRITEOFFREASON]",
        .file = "warehousewriteoffreasonmodel.cpp",
        .loadSql = "SELECT * FROM warehouse_writeoff_reason WHERE deleted_at IS NULL ORDER BY id ASC;",
        .removeSql = "DELETE FROM warehouse_writeoff_reason WHERE deleted_at IS NOT NULL;",
        .roles = {
            VL_FIELD_ROLE(257, "idRole", id),
            VL_FIELD_ROLE(258, "uuidRole", uuid),
            VL_FIELD_ROLE(259, "nameRole", name),
            VL_FIELD_ROLE(260, "forWriteoffRole", for_writeoff),
            VL_FIELD_ROLE(261, "forReceiptItemRole", for_receipt_item),
        },
    };
    return definition;
}

} // namespace

WarehouseWriteoffReasonModel::WarehouseWriteoffReasonModel(QObject* parent)
    : RecordListModel<WarehouseWriteoffReason>(modelDefinition(), parent)
{
}
