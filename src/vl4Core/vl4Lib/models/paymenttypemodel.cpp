/*
 * Supplies the query, the clean-up and the view roles from which RecordListModel serves the
 * payment types that can be chosen now.
 */
#include "models/paymenttypemodel.h"

namespace {

using Record = PaymentType;

const ModelDefinition<Record>& modelDefinition()
{
    // A deleted type leaves the rows with the next load, but its table row stays until no
    // receipt_payment refers to it. NULL references are filtered out because NOT IN is never true
    // against a list that holds one. Delegates use the role names as written, suffix included,
    // such as "nameRole".
    static const ModelDefinition<Record> definition{
        .tag = "[MODEL][PAYMENTTYPE]",
        .file = "paymenttypemodel.cpp",
        .loadSql = "SELECT * FROM payment_type WHERE is_active = 1 AND deleted_at IS NULL ORDER BY created_at;",
        .removeSql = " DELETE FROM payment_type  WHERE deleted_at IS NOT NULL AND id NOT IN ( SELECT "
                     "payment_type_id FROM receipt_payment WHERE payment_type_id IS NOT NULL )",
        .roles = {
            VL_FIELD_ROLE(257, "idRole", id),
            VL_FIELD_ROLE(258, "typeRole", type),
            VL_FIELD_ROLE(259, "nameRole", name),
            VL_FIELD_ROLE(260, "isFiscalRole", is_fiscal),
            VL_FIELD_ROLE(261, "iconRole", icon),
            VL_FIELD_ROLE(262, "imageRole", image),
        },
    };
    return definition;
}

} // namespace

PaymentTypeModel::PaymentTypeModel(QObject* parent)
    : RecordListModel<PaymentType>(modelDefinition(), parent)
{
}
