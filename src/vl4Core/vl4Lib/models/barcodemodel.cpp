/*
 * Supplies RecordListModel<Barcode> with the SQL and the roles for barcode rows, and adds no
 * behaviour of its own.
 */
#include "models/barcodemodel.h"

namespace {

using Record = Barcode;

const ModelDefinition<Record>& modelDefinition()
{
    // Built once, when the first model is constructed, and shared by later ones. The role numbers
    // start just above Qt::UserRole, which is 256.
    static const ModelDefinition<Record> definition{
        .tag = "[MODEL][BARCODE]",
        .file = "barcodemodel.cpp",
        .loadSql = "SELECT * FROM barcode",
        .removeSql = " DELETE  FROM barcode  WHERE deleted_at IS NOT NULL",
        .roles = {
            VL_FIELD_ROLE(257, "idRole", id),
            VL_FIELD_ROLE(258, "menuIdRole", menu_id),
            VL_FIELD_ROLE(259, "barcodeRole", barcode),
            VL_FIELD_ROLE(260, "createdAtRole", created_at),
            VL_FIELD_ROLE(261, "updatedAtRole", updated_at),
            VL_FIELD_ROLE(262, "deletedAtRole", deleted_at),
        },
    };
    return definition;
}

} // namespace

BarcodeModel::BarcodeModel(QObject* parent)
    : RecordListModel<Barcode>(modelDefinition(), parent)
{
}
