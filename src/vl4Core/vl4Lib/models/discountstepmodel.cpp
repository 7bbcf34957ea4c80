/*
 * Supplies the SQL and roles for discount steps, loaded by ascending id with soft-deleted ones
 * included.
 */
#include "models/discountstepmodel.h"

namespace {

using Record = DiscountStep;

const ModelDefinition<Record>& modelDefinition()
{
    // The removal asks no other table. It also frees the parent: DiscountModel's removal statement
    // keeps a deleted discount for as long as a step row names it.
    static const ModelDefinition<Record> definition{
        .tag = "[MODEL][DISCOUNTSTEP]",
        .file = "discountstepmodel.cpp",
        .loadSql = "SELECT * FROM discount_step ORDER BY id ASC;",
        .removeSql = "DELETE FROM discount_step WHERE deleted_at IS NOT NULL",
        .roles = {
            VL_FIELD_ROLE(257, "idRole", id),
            VL_FIELD_ROLE(258, "discountIdRole", discount_id),
            VL_FIELD_ROLE(259, "stepRole", step),
            VL_FIELD_ROLE(260, "percentRole", percent),
            VL_FIELD_ROLE(261, "upAmountRole", up_amount),
            VL_FIELD_ROLE(262, "createdAtRole", created_at),
            VL_FIELD_ROLE(263, "updatedAtRole", updated_at),
        },
    };
    return definition;
}

} // namespace

DiscountStepModel::DiscountStepModel(QObject* parent)
    : RecordListModel<DiscountStep>(modelDefinition(), parent)
{
}
