#include "appcore/remoteflowallowlist.h"

#include <QSet>

namespace {

// The allow-list, by group. Keys are matched exactly.
const QStringList& allowedFlows()
{
    static const QStringList list{
        // orders
        QStringLiteral("change_parameters_order_flow"),
        QStringLiteral("clear_order"),
        QStringLiteral("create_order"),
        QStringLiteral("hard_remove_order"),
        QStringLiteral("order_status"),
        QStringLiteral("remove_order"),
        QStringLiteral("reset_selected_order"),
        QStringLiteral("select_order"),
        QStringLiteral("change_delivery_order_status_flow"),
        // receipt items
        QStringLiteral("create_receipt_item"),
        QStringLiteral("down_receipt_item_qty"),
        QStringLiteral("up_receipt_item_qty"),
        QStringLiteral("change_free_price_item"),
        QStringLiteral("change_receipt_item_bulk_qty"),
        QStringLiteral("change_receipt_item_comment"),
        QStringLiteral("change_receipt_item_in_work"),
        QStringLiteral("change_receipt_item_recipe"),
        QStringLiteral("receipt_item_status"),
        // discounts
        QStringLiteral("change_free_discount_receipt_item"),
        QStringLiteral("change_free_discount_receipt"),
        QStringLiteral("change_discount_receipt_item"),
        QStringLiteral("change_discount_receipt"),
        QStringLiteral("undo_discount_item"),
        QStringLiteral("undo_discount_receipt"),
        // shifts
        QStringLiteral("open_shift"),
        QStringLiteral("close_shift"),
        QStringLiteral("open_personal_shift"),
        QStringLiteral("close_personal_shift"),
        QStringLiteral("create_shift_transaction"),
        // kegs
        QStringLiteral("attach_keg_flow"),
        QStringLiteral("create_keg_flow"),
        QStringLiteral("delete_keg_flow"),
        QStringLiteral("detach_keg_flow"),
        QStringLiteral("edit_keg_flow"),
        QStringLiteral("spill_keg_flow"),
        // bookings
        QStringLiteral("booking_table_flow"),
        QStringLiteral("delete_booking_table_flow"),
        QStringLiteral("open_order_booking_flow"),
        // printing
        QStringLiteral("print_precheck"),
        QStringLiteral("print_warehouse_report_flow"),
        QStringLiteral("print_x_report"),
        QStringLiteral("print_xreport_kkt_flow"),
        // warehouse
        QStringLiteral("save_warehouse_api_flow"),
        QStringLiteral("remove_warehouse_api_flow"),
    };
    return list;
}

} // namespace

bool RemoteFlowAllowList::isAllowed(const QString& flowName)
{
    static const QSet<QString> set(allowedFlows().begin(), allowedFlows().end());
    return set.contains(flowName);
}

const QStringList& RemoteFlowAllowList::flows()
{
    return allowedFlows();
}
