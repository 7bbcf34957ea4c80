/*
 * Takes the item discount off chosen items by building each total anew from menu price, recipe
 * price, quantity and recipe changes, while the receipt share stays deducted. respread() then
 * shares the receipt discount out over the raised totals.
 */
#include "flows/discount/undodiscountitemflow.h"

#include "flows/flowtexts.h"
#include "services/mathcore/money.h"

VL_REGISTER_FLOW(UndoDiscountItemFlow, "undo_discount_item")

UndoDiscountItemFlow::UndoDiscountItemFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IDiscountFlow(env, services, params, QStringLiteral("undo_discount_item_flow"),
                    VL_FLOW_LOG("[FLOW][UNDODISCOUNTITEM] status=error msg=")),
      uuids(texts(params.value(QStringLiteral("uuids_array")).toArray()))
{
}

QFuture<QList<QJSValue>> UndoDiscountItemFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        Listed listed = readListed(uuids);
        // first() needs a non-empty list; readListed() has already thrown when no listed item was
        // found.
        requireRule(BusinessAccessService::UndoDiscountItem, uuids.first(), FlowTexts::CannotUndoDiscount);
        QList<ReceiptItem>& items = listed.content.items;
        QList<ReceiptItemRecipeChange>& changes = listed.content.recipeChanges;
        // Must run before the item loop, which reads the totals this raises.
        for (ReceiptItemRecipeChange& change : changes)
            returnDiscount(change, false);

        const qint64 time = now();
        for (ReceiptItem& item : items) {
            // The item discount is simply left out. With menu_price 1000, recipe_price 200, two
            // units and discount_receipt 100 the start is 2400 - 100 = 2300. A recipe change with
            // total 300 and discount_receipt_amount 20 then adds 320, which gives 2620 and a price
            // of 1310.
            qint64 amount = Money::times(qint64(item.menu_price) + item.recipe_price, item.quantity) - item.discount_receipt;
            for (const ReceiptItemRecipeChange& change : changes) {
                if (change.receipt_item_uuid == item.uuid)
                    amount += qint64(change.total) + change.discount_receipt_amount;
            }
            item.discount_amount = 0;
            item.discount_id = 0;
            item.discount_base_percent = 0.0;
            item.discount_base_sum = 0;
            item.updated_at = time;
            item.price = Money::toField(Money::divide(amount, item.quantity));
            item.total = Money::toField(amount);
            for (const char* field :
                 {"discount_amount", "discount_id", "discount_base_percent", "discount_base_sum", "price", "total"})
                item.markChanged(field);
        }
        // wholeLists is true, so without a receipt discount the content's full lists come back,
        // not just the changed rows.
        saveAndCommit(tx, respread(listed.stored, items, changes, true), listed.stored);
        return {};
    });
}
