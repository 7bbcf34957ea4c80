/*
 * Supplies the query and the view roles from which RecordListModel serves the active order
 * statuses.
 */
#include "models/orderstatusmodel.h"

namespace {

using Record = OrderStatus;

const ModelDefinition<Record>& modelDefinition()
{
    // Without a removeSql, removeOldEntity finishes at once and runs no SQL. The id sets the order
    // but has no role, so views cannot ask for it through data().
    static const ModelDefinition<Record> definition{
        .tag = "[MODEL][ORDERSTATUS]",
        .file = "orderstatusmodel.cpp",
        .loadSql = "SELECT * FROM order_status WHERE is_active = 1  ORDER BY id ASC;",
        .roles = {
            VL_FIELD_ROLE(257, "nameRole", name),
            VL_FIELD_ROLE(258, "textRole", title),
            VL_FIELD_ROLE(259, "colorRole", color),
            VL_FIELD_ROLE(260, "activeRole", is_active),
        },
    };
    return definition;
}

} // namespace

OrderStatusModel::OrderStatusModel(QObject* parent)
    : RecordListModel<OrderStatus>(modelDefinition(), parent)
{
}
