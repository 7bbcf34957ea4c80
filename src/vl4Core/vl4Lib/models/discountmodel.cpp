/*
 * Loads all discounts for display but is stricter on lookup: getById() passes over rows that are
 * deleted or inactive. The removal statement keeps a deleted discount while a receipt, a receipt
 * item or a discount step names it.
 */
#include "models/discountmodel.h"

namespace {

using Record = Discount;

const ModelDefinition<Record>& modelDefinition()
{
    // Steps count as references even when they are soft-deleted themselves, so a deleted discount
    // can go once its step rows are gone. Each part of the UNION skips nulls, since a single NULL
    // would make NOT IN reject every row.
    static const ModelDefinition<Record> definition{
        .tag = "[MODEL][DISCOUNT]",
        .file = "discountmodel.cpp",
        .loadSql = "SELECT * FROM discount ORDER BY id ASC;",
        .removeSql = "DELETE FROM discount WHERE deleted_at IS NOT NULL AND id NOT IN (  SELECT discount_id FROM "
                     "receipt WHERE discount_id IS NOT NULL  UNION  SELECT discount_id FROM receipt_item WHERE "
                     "discount_id IS NOT NULL  UNION  SELECT discount_id FROM discount_step WHERE discount_id IS "
                     "NOT NULL );",
        .roles = {
            VL_FIELD_ROLE(257, "idRole", id),
            VL_FIELD_ROLE(258, "typeRole", type),
            VL_FIELD_ROLE(259, "nameRole", name),
            VL_FIELD_ROLE(260, "percentRole", percent),
            VL_FIELD_ROLE(261, "sumRole", sum),
            VL_FIELD_ROLE(262, "descriptionRole", description),
            VL_FIELD_ROLE(263, "entityRole", entity),
            VL_FIELD_ROLE(264, "entityIoTypeRole", entity_io_type),
            VL_FIELD_ROLE(265, "calcTypeRole", calc_type),
            VL_FIELD_ROLE(266, "forEntityRole", for_),
            VL_FIELD_ROLE(267, "isActive", is_active),
            VL_FIELD_ROLE(268, "isDefaultRole", is_default),
            VL_FIELD_ROLE(269, "isStepsRole", is_steps),
            VL_FIELD_ROLE(270, "createdAtRole", created_at),
            VL_FIELD_ROLE(271, "updatedAtRole", updated_at),
            VL_FIELD_ROLE(272, "deletedAtRole", deleted_at),
            VL_FIELD_ROLE(273, "scheduleRole", schedule),
        },
    };
    return definition;
}

} // namespace

DiscountModel::DiscountModel(QObject* parent)
    : RecordListModel<Discount>(modelDefinition(), parent)
{
}

Discount DiscountModel::getById(int id) const
{
    // The SQL tests deleted_at for NULL, the loaded record for 0. If id 7 is loaded but inactive,
    // the search passes it and the caller gets an empty discount.
    return findFirst([id](const Discount& discount) {
        return discount.id == id && discount.deleted_at == 0 && discount.is_active;
    });
}
