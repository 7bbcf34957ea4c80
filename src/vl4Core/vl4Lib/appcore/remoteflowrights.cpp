#include "appcore/remoteflowrights.h"

#include "entities/user.h"

#include <QHash>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

// The rights table: flow key -> operation of the access text. Flows of the
// allow-list that are not here need no right (selecting an order, moving an
// item through the kitchen, printing a pre-check or a warehouse report).
const QHash<QString, QString>& rightsTable()
{
    static const QHash<QString, QString> table{
        // orders
        {QStringLiteral("create_order"), QStringLiteral("create_order")},
        {QStringLiteral("change_parameters_order_flow"), QStringLiteral("edit_order")},
        {QStringLiteral("clear_order"), QStringLiteral("edit_order")},
        {QStringLiteral("order_status"), QStringLiteral("edit_order")},
        {QStringLiteral("change_delivery_order_status_flow"), QStringLiteral("edit_order")},
        {QStringLiteral("remove_order"), QStringLiteral("remove_order")},
        {QStringLiteral("hard_remove_order"), QStringLiteral("remove_order")},
        // receipt items
        {QStringLiteral("create_receipt_item"), QStringLiteral("edit_order")},
        {QStringLiteral("up_receipt_item_qty"), QStringLiteral("edit_order")},
        {QStringLiteral("down_receipt_item_qty"), QStringLiteral("edit_order")},
        {QStringLiteral("change_receipt_item_bulk_qty"), QStringLiteral("edit_order")},
        {QStringLiteral("change_receipt_item_comment"), QStringLiteral("edit_order")},
        {QStringLiteral("change_receipt_item_recipe"), QStringLiteral("edit_order")},
        {QStringLiteral("change_free_price_item"), QStringLiteral("order_dangerous_operation")},
        // discounts
        {QStringLiteral("change_free_discount_receipt_item"), QStringLiteral("order_dangerous_operation")},
        {QStringLiteral("change_free_discount_receipt"), QStringLiteral("order_dangerous_operation")},
        {QStringLiteral("change_discount_receipt_item"), QStringLiteral("order_dangerous_operation")},
        {QStringLiteral("change_discount_receipt"), QStringLiteral("order_dangerous_operation")},
        {QStringLiteral("undo_discount_item"), QStringLiteral("order_dangerous_operation")},
        {QStringLiteral("undo_discount_receipt"), QStringLiteral("order_dangerous_operation")},
        // shifts
        {QStringLiteral("open_shift"), QStringLiteral("open_shift")},
        {QStringLiteral("close_shift"), QStringLiteral("close_shift")},
        {QStringLiteral("open_personal_shift"), QStringLiteral("open_personal_shift")},
        {QStringLiteral("close_personal_shift"), QStringLiteral("open_personal_shift")},
        {QStringLiteral("create_shift_transaction"), QStringLiteral("create_transaction")},
        // kegs
        {QStringLiteral("attach_keg_flow"), QStringLiteral("edit_openned_keg")},
        {QStringLiteral("create_keg_flow"), QStringLiteral("edit_openned_keg")},
        {QStringLiteral("delete_keg_flow"), QStringLiteral("edit_openned_keg")},
        {QStringLiteral("detach_keg_flow"), QStringLiteral("edit_openned_keg")},
        {QStringLiteral("edit_keg_flow"), QStringLiteral("edit_openned_keg")},
        {QStringLiteral("spill_keg_flow"), QStringLiteral("edit_openned_keg")},
        // bookings
        {QStringLiteral("booking_table_flow"), QStringLiteral("create_order")},
        {QStringLiteral("open_order_booking_flow"), QStringLiteral("create_order")},
        {QStringLiteral("delete_booking_table_flow"), QStringLiteral("remove_order")},
        // printing on the terminal's devices
        {QStringLiteral("print_x_report"), QStringLiteral("interaction_with_devices")},
        {QStringLiteral("print_xreport_kkt_flow"), QStringLiteral("interaction_with_devices")},
    };
    return table;
}

// The warehouse document kinds ("tableName") and the right each needs.
const QHash<QString, QString>& warehouseTable()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("warehouse_invoice"), QStringLiteral("crud_invoice")},
        {QStringLiteral("warehouse_writeoff"), QStringLiteral("crud_writeoff")},
        {QStringLiteral("warehouse_writeoff_reason"), QStringLiteral("crud_writeoff")},
        {QStringLiteral("warehouse_inventory"), QStringLiteral("crud_inventory")},
        {QStringLiteral("warehouse_remaining"), QStringLiteral("crud_inventory")},
    };
    return table;
}

} // namespace

const QString RemoteFlowRights::ActingUserKey = QStringLiteral("acting_user_id");
const QString RemoteFlowRights::UnknownOperation = QStringLiteral("unknown_operation");

QJsonObject RemoteFlowRights::stamp(const QJsonObject& args, const User& user)
{
    QJsonObject stamped = args;
    stamped.insert(ActingUserKey, user.id);
    return stamped;
}

int RemoteFlowRights::take(QJsonObject& args)
{
    const QJsonValue value = args.take(ActingUserKey);
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || number <= 0
        || number > std::numeric_limits<int>::max())
        return 0;
    return int(number);
}

QString RemoteFlowRights::requiredOperation(const QString& flowName, const QJsonObject& args)
{
    if (flowName == QLatin1String("save_warehouse_api_flow") || flowName == QLatin1String("remove_warehouse_api_flow"))
        return warehouseTable().value(args.value(QStringLiteral("tableName")).toString(), UnknownOperation);
    return rightsTable().value(flowName);
}
