/*
 * Deletes an order and the records below it with plain SQL instead of marking them deleted. The
 * three queries at the top find those records by the order's uuid and are embedded in the DELETE
 * statements. They reach items and recipe changes through their parent rows, which fixes the order
 * of work: outbox rows first, then recipe changes, items, receipts and the order itself. After the
 * commit the environment's current order is emptied and the outbox model is refreshed.
 */
#include "flows/order/hardremoveorderflow.h"

#include "appcore/appenv.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"
#include "repos/readerquery.h"

VL_REGISTER_FLOW(HardRemoveOrderFlow, "hard_remove_order")

namespace {

// The records of the order, for the outbox clean-up and the deletions.
const QString OrderReceipts = QStringLiteral("SELECT uuid FROM receipt WHERE order_uuid = ?");
// Items carry no order uuid in this query, so they are reached through their receipt. Softly
// deleted rows are not filtered out and are found as well.
const QString OrderItems = QStringLiteral(
    "SELECT ri.uuid FROM receipt_item ri JOIN receipt r ON r.uuid = ri.receipt_uuid WHERE r.order_uuid = ?");
// Goes one level deeper, from the recipe change through its item to the receipt, and so needs both
// parent rows to exist.
const QString OrderRecipeChanges = QStringLiteral(
    "SELECT rc.uuid FROM receipt_item_recipe_change rc"
    " JOIN receipt_item ri ON ri.uuid = rc.receipt_item_uuid"
    " JOIN receipt r ON r.uuid = ri.receipt_uuid WHERE r.order_uuid = ?");

} // namespace

HardRemoveOrderFlow::HardRemoveOrderFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : FlowFrame(env, services, params, QStringLiteral("hard_remove_order_flow"),
                VL_FLOW_LOG("[FLOW][HARDREMOVEORDER] status=error msg=")),
      order_uuid(params.value(QStringLiteral("order_uuid")).toString())
{
}

QFuture<QList<QJSValue>> HardRemoveOrderFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        requireRule(BusinessAccessService::RemoveOrder, QVariant(order_uuid), FlowTexts::CannotRemoveOrder);
        const Order order = logicService->order(order_uuid).order().result();
        // Thrown before the first DELETE, so an unknown uuid changes nothing.
        if (order.uuid.isEmpty())
            throw TextException(FlowTexts::tr(FlowTexts::OrderNotFoundMark), QString());
        // Bound once for each placeholder. The outbox statement has four of them: its own and one
        // in each embedded query.
        const QVariant key = ReaderQuery::text(order.uuid);

        // Unsent outbox rows of the order's records, found while the records still exist.
        tx.exec(QStringLiteral("DELETE FROM sync WHERE is_sync = 0 AND ("
                               " (name = 'order' AND entity_uuid = ?)"
                               " OR (name = 'receipt' AND entity_uuid IN (%1))"
                               " OR (name = 'receipt_item' AND entity_uuid IN (%2))"
                               " OR (name = 'receipt_item_recipe_change' AND entity_uuid IN (%3)))")
                    .arg(OrderReceipts, OrderItems, OrderRecipeChanges),
                {key, key, key, key});

        // Children go before parents. If the receipts were deleted first, the joins would find no
        // items or recipe changes, and those rows would stay behind.
        tx.exec(QStringLiteral("DELETE FROM receipt_item_recipe_change WHERE uuid IN (%1)").arg(OrderRecipeChanges),
                {key});
        tx.exec(QStringLiteral("DELETE FROM receipt_item WHERE uuid IN (%1)").arg(OrderItems), {key});
        // Nothing below needs the receipts any more, as the items and recipe changes are already
        // gone.
        tx.exec(QStringLiteral("DELETE FROM receipt WHERE order_uuid = ?"), {key});
        // The table name is quoted because ORDER is an SQL keyword.
        tx.exec(QStringLiteral("DELETE FROM `order` WHERE uuid = ?"), {key});

        tx.signalTables({Order::staticTableName, Receipt::staticTableName, ReceiptItem::staticTableName,
                         ReceiptItemRecipeChange::staticTableName});
        tx.commit();
        // An empty order stands for none. It is set after the commit, when the rows are really
        // gone.
        env->currentOrder.setValue(Order());
        // The outbox lost rows: let it count its unsent rows again.
        env->syncModel.update();
        return {};
    });
}
