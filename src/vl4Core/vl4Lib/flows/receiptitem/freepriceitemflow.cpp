/*
 * Sets one named price on a list of items: the price is checked against the named item's menu
 * position, each listed item gets its new price and total on a copy, and the recalculated order
 * content is saved. The named item also picks the position and recipe whose discount group is
 * recalculated. The checks throw before the first save, so a refused price leaves the rows as they
 * were.
 */
#include "flows/receiptitem/freepriceitemflow.h"

#include "appcore/appenv.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"
#include "services/mathcore/money.h"

#include <algorithm>

VL_REGISTER_FLOW(FreePriceItemFlow, "change_free_price_item")

FreePriceItemFlow::FreePriceItemFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IChangeReceiptItem(env, services, params, QStringLiteral("free_price_item_flow"),
                         VL_FLOW_LOG("[FLOW][FREEPRICEITEM] status=error msg=")),
      uuid(params.value(QStringLiteral("uuid")).toString()),
      value(intParam(params.value(QStringLiteral("value")))),
      uuids(texts(params.value(QStringLiteral("uuids_array")).toArray()))
{
}

QFuture<QList<QJSValue>> FreePriceItemFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        const QString title = FlowTexts::tr(FlowTexts::CannotApplyPrice);
        if (value < 0)
            throw TextException(title, FlowTexts::tr(FlowTexts::PriceNegative));

        const ReceiptItem named = logicService->receiptItem(uuid).item().result();
        const Menu menu = logicService->menu(named.menu_id).menu().result();
        if (!menu.uuid.isEmpty()) {
            if (value < menu.min_price)
                throw TextException(title, FlowTexts::tr(FlowTexts::FreePriceBelowMinimum));
            // A price of 0 gets past the minimum check when min_price is 0, so a position with a
            // free price needs this check as well.
            if (value == 0 && menu.is_free_price)
                throw TextException(title, FlowTexts::tr(FlowTexts::FreePriceZero));
        }

        const QList<ReceiptItem> items =
            uuids.isEmpty() ? QList<ReceiptItem>() : logicService->receiptItem(QString()).listByUuids(uuids).result();

        // The order of the items (the named one's, else the first listed one's).
        QString orderUuid = orderUuidOfItem(named);
        if (orderUuid.isEmpty() && !items.isEmpty())
            orderUuid = orderUuidOfItem(items.first());
        // When neither item leads to an order, the terminal's current order is the one checked and
        // recalculated.
        if (orderUuid.isEmpty())
            orderUuid = env->currentOrder.value().uuid;
        // A paid order (or one whose receipt awaits the register) keeps its prices.
        requireRule(BusinessAccessService::EditOrder, orderUuid, FlowTexts::CannotApplyPrice);

        QList<ReceiptItem> changed;
        for (ReceiptItem item : items) {
            // The price below is the cost divided by this quantity, so a zero must not get that
            // far.
            if (Money::isZeroQuantity(item.quantity))
                throw TextException(title, FlowTexts::tr(FlowTexts::QuantityZero));
            // With a value of 500, a recipe_price of 50 and a quantity of 2, the cost is 1100, the
            // price 550 and the total 1100. The sum is made in 64 bits, and a negative cost gives
            // a total of 0.
            const qint64 cost = Money::times(qint64(value) + item.recipe_price, item.quantity);
            item.updated_at = now();
            item.menu_price = value;
            item.price = Money::toField(Money::divide(cost, item.quantity));
            item.total = Money::toField(std::max<qint64>(cost, 0));
            item.markChanged("menu_price");
            item.markChanged("price");
            item.markChanged("total");
            changed << item;
        }

        const OrderContent content = recalculateOrder(orderUuid, changed, {}, named.menu_id, named.recipe_id);
        saveChangedReceiptItems(tx, content.items);
        saveChangedReceipts(tx, content.receipts);
        saveOrder(tx, content.order, true);
        if (!content.recipeChanges.isEmpty())
            saveChangedRecipeChanges(tx, content.recipeChanges);

        tx.signalTables({Order::staticTableName, ReceiptItem::staticTableName, Receipt::staticTableName,
                         ReceiptItemRecipeChange::staticTableName});
        return {};
    });
}
