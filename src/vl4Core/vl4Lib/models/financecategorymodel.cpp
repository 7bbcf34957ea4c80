/*
 * Loads the finance categories a terminal may use and supplies a removal statement that spares
 * those still named by a shift transaction.
 */
#include "models/financecategorymodel.h"

namespace {

using Record = FinanceCategory;

const ModelDefinition<Record>& modelDefinition()
{
    // The two statements select differently. A category with allow_in_terminal = 0 is not loaded,
    // yet stays in the table unless it is deleted; a deleted one with transactions stays in the
    // table but is not loaded. Without the IS NOT NULL in the subquery, one transaction with no
    // category would stop all removals.
    static const ModelDefinition<Record> definition{
        .tag = "[MODEL][FINANCECATEGORY]",
        .file = "financecategorymodel.cpp",
        .loadSql = "SELECT * FROM finance_category WHERE deleted_at IS NULL and allow_in_terminal = 1",
        .removeSql = " DELETE FROM finance_category WHERE deleted_at IS NOT NULL AND id NOT IN ( SELECT "
                     "finance_category_id FROM shift_transaction WHERE finance_category_id IS NOT NULL);",
        .roles = {
            VL_FIELD_ROLE(257, "idRole", id),
            VL_FIELD_ROLE(258, "parentIdRole", parent_id),
            VL_FIELD_ROLE(259, "nameRole", name),
            VL_FIELD_ROLE(260, "isActiveRole", is_active),
            VL_FIELD_ROLE(261, "allowReplenishmentRole", allow_replenishment),
            VL_FIELD_ROLE(262, "allowExpenseRole", allow_expense),
            VL_FIELD_ROLE(263, "allowTransferRole", allow_transfer),
            VL_FIELD_ROLE(264, "createdAtRole", created_at),
            VL_FIELD_ROLE(265, "updatedAtRole", updated_at),
            VL_FIELD_ROLE(266, "deletedAtRole", deleted_at),
        },
    };
    return definition;
}

} // namespace

FinanceCategoryModel::FinanceCategoryModel(QObject* parent)
    : RecordListModel<FinanceCategory>(modelDefinition(), parent)
{
}
