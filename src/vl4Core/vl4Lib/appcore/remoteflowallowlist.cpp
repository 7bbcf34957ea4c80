#include "appcore/remoteflowallowlist.h"

#include "api/cloudresources.h"

#include <QHash>
#include <QList>

namespace {

// What a warehouse flow needs: the right of the document type it names.
constexpr const char* DocumentRight = "@document";
// The operation asked for an unknown document type: no access text grants it.
constexpr const char* UnknownDocumentRight = "crud_unknown_document";

struct AllowedFlow
{
    const char* key;
    // The operation of the user rights (UserRights) the device's user needs;
    // "" for none, DocumentRight for the one of the document type.
    const char* operation;
};

// The allow-list with the right each flow needs, by group. Keys are matched
// exactly. Moving an item through the kitchen, selecting an order, a
// pre-check or a warehouse report and a new client need no right.
const QList<AllowedFlow>& allowedFlows()
{
    static const QList<AllowedFlow> list{
        // orders
        {"change_parameters_order_flow", "edit_order"},
        {"clear_order", "edit_order"},
        {"create_order", "create_order"},
        {"hard_remove_order", "remove_order"},
        {"order_status", "edit_order"},
        {"remove_order", "remove_order"},
        {"reset_selected_order", ""},
        {"select_order", ""},
        {"change_delivery_order_status_flow", "edit_order"},
        // receipt items
        {"create_receipt_item", "edit_order"},
        {"down_receipt_item_qty", "edit_order"},
        {"up_receipt_item_qty", "edit_order"},
        {"change_free_price_item", "order_dangerous_operation"},
        {"change_receipt_item_bulk_qty", "edit_order"},
        {"change_receipt_item_comment", "edit_order"},
        {"change_receipt_item_in_work", ""},
        {"change_receipt_item_recipe", "edit_order"},
        {"receipt_item_status", ""},
        // discounts
        {"change_free_discount_receipt_item", "order_dangerous_operation"},
        {"change_free_discount_receipt", "order_dangerous_operation"},
        {"change_discount_receipt_item", "order_dangerous_operation"},
        {"change_discount_receipt", "order_dangerous_operation"},
        {"undo_discount_item", "order_dangerous_operation"},
        {"undo_discount_receipt", "order_dangerous_operation"},
        // shifts
        {"open_shift", "open_shift"},
        {"close_shift", "close_shift"},
        {"open_personal_shift", "open_personal_shift"},
        {"close_personal_shift", "open_personal_shift"},
        {"create_shift_transaction", "create_transaction"},
        // kegs: a new keg and its tap are everyday work; changing a keg
        // already opened needs the right
        {"attach_keg_flow", ""},
        {"create_keg_flow", ""},
        {"delete_keg_flow", "edit_openned_keg"},
        {"detach_keg_flow", ""},
        {"edit_keg_flow", "edit_openned_keg"},
        {"spill_keg_flow", "edit_openned_keg"},
        // bookings
        {"booking_table_flow", "create_order"},
        {"delete_booking_table_flow", "remove_order"},
        {"open_order_booking_flow", "create_order"},
        // printing
        {"print_precheck", ""},
        {"print_warehouse_report_flow", ""},
        {"print_x_report", "interaction_with_devices"},
        {"print_xreport_kkt_flow", "interaction_with_devices"},
        // warehouse
        {"save_warehouse_api_flow", DocumentRight},
        {"remove_warehouse_api_flow", DocumentRight},
        // menu marks
        {"change_favorite_menu_flow", "edit_menu"},
        {"change_stop_list_menu_flow", "edit_menu"},
        // clients
        {"create_client", ""},
    };
    return list;
}

// The right of each warehouse document type ("tableName"), for the
// documents of CloudResources::warehouseDocuments().
const QHash<QString, QString>& documentRights()
{
    static const QHash<QString, QString> map{
        {QStringLiteral("warehouse_invoice"), QStringLiteral("crud_invoice")},
        {QStringLiteral("warehouse_writeoff"), QStringLiteral("crud_writeoff")},
        {QStringLiteral("warehouse_inventory"), QStringLiteral("crud_inventory")},
    };
    return map;
}

const QHash<QString, QString>& operations()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> result;
        for (const AllowedFlow& flow : allowedFlows())
            result.insert(QString::fromLatin1(flow.key), QString::fromLatin1(flow.operation));
        return result;
    }();
    return map;
}

} // namespace

bool RemoteFlowAllowList::isAllowed(const QString& flowName)
{
    return operations().contains(flowName);
}

const QStringList& RemoteFlowAllowList::flows()
{
    static const QStringList names = [] {
        QStringList result;
        for (const AllowedFlow& flow : allowedFlows())
            result << QString::fromLatin1(flow.key);
        return result;
    }();
    return names;
}

QString RemoteFlowAllowList::operationFor(const QString& flowName, const QJsonObject& args)
{
    const QString operation = operations().value(flowName);
    if (operation != QLatin1String(DocumentRight))
        return operation;
    const QString document = args.value(QStringLiteral("tableName")).toString();
    if (!CloudResources::isWarehouseDocument(document))
        return QString::fromLatin1(UnknownDocumentRight);
    return documentRights().value(document, QString::fromLatin1(UnknownDocumentRight));
}
