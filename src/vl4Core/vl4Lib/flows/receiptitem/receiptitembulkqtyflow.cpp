/*
 * Swaps one receipt item for a new one of another quantity, or just removes it when the quantity
 * counts as zero, all inside one transaction. The loaded row is stamped as deleted while an
 * untouched copy supplies the prices, the quantity and the modifiers for the new row. Keg
 * bookkeeping runs alongside: the old quantity goes back first, then the new one is taken. Both
 * paths end in one shared step that recalculates the order around the changed rows and then saves
 * the order, receipts, items, recipe changes and keg.
 */
#include "flows/receiptitem/receiptitembulkqtyflow.h"

#include "appcore/appenv.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"
#include "services/mathcore/money.h"

#include <cmath>

VL_REGISTER_FLOW(ReceiptItemBulkQtyFlow, "change_receipt_item_bulk_qty")

ReceiptItemBulkQtyFlow::ReceiptItemBulkQtyFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IChangeReceiptItem(env, services, params, QStringLiteral("receipt_item_bulk_qty_flow"),
                         VL_FLOW_LOG("[FLOW][RECEIPTITEMBULKQTY] status=error msg=")),
      uuid(params.value(QStringLiteral("uuid")).toString()),
      reason_uuid(params.value(QStringLiteral("reason_uuid")).toString()),
      qty(doubleParam(params.value(QStringLiteral("qty"))))
{
}

// `items` must not be empty, and its first entry must be the replaced item: the order and the
// receipt are both found through it.
void ReceiptItemBulkQtyFlow::recalculateAndSave(FlowTransaction& tx, const QList<ReceiptItem>& items, int menuId,
                                                int recipeId, const QList<ReceiptItemRecipeChange>& changes,
                                                const Keg& keg, const QList<KegAction>& actions, bool skip)
{
    OrderContent content = recalculateOrder(orderUuidOfItem(items.first()), items, changes, menuId, recipeId);
    // Runs before the saves because it marks the emptied receipt in `content.receipts`, the list
    // that is written below. When a replacement item is passed along, it carries the same receipt
    // uuid and keeps the receipt alive.
    removeReceiptIfEmpty(items.first().receipt_uuid, now(), content.items, content.receipts);
    saveOrder(tx, content.order, true);
    saveChangedReceipts(tx, content.receipts);
    saveChangedReceiptItems(tx, content.items);
    if (!content.recipeChanges.isEmpty())
        saveChangedRecipeChanges(tx, content.recipeChanges);
    // An empty keg uuid means the item was not poured from a keg. The action list then holds blank
    // records, which must not be written.
    if (!keg.uuid.isEmpty()) {
        saveKeg(tx, keg, skip);
        saveKegActions(tx, actions, skip);
    }
}

QFuture<QList<QJSValue>> ReceiptItemBulkQtyFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        const QString title = FlowTexts::tr(FlowTexts::CannotEditOrderPlain);
        ReceiptItem old = logicService->receiptItem(uuid).item().result();
        requireRule(BusinessAccessService::EditOrder, orderUuidOfItem(old), FlowTexts::CannotEditOrderPlain);
        // NaN compares false with everything and so passes this test, as does positive infinity;
        // both are caught by the finiteness check below.
        if (qty < 0)
            throw TextException(title, FlowTexts::tr(FlowTexts::QuantityNegative));
        // Not even a removal: such a quantity would count as 0.
        if (!std::isfinite(qty))
            throw TextException(title, FlowTexts::tr(FlowTexts::QuantityInvalid));
        const qint64 time = now();

        if (old.uuid.isEmpty())
            throw TextException(title, FlowTexts::tr(FlowTexts::ItemNotFound));
        // Copied before the row is stamped, since the keg return, the new item's fields and the
        // repricing all need the values as they were read.
        const ReceiptItem source = old;
        // With `in_work` cleared and `deleted_at` set, the row matches the query of the in-work
        // flow again. That flow prints a removal ticket for it when the reason is not empty.
        old.warehouse_writeoff_reason_uuid = reason_uuid;
        old.in_work = false;
        old.updated_at = time;
        old.deleted_at = time;
        old.markChanged("warehouse_writeoff_reason_uuid");
        old.markChanged("in_work");
        old.markChanged("deleted_at");

        KegAction oldAction = logicService->receiptItem(uuid).kegAction().result();
        Keg keg;
        bool skip = false;
        if (!oldAction.uuid.isEmpty()) {
            keg = logicService->keg(oldAction.keg_uuid).keg().result();
            if (keg.uuid.isEmpty())
                throw TextException(title, FlowTexts::tr(FlowTexts::KegNotFound));
            skip = skipKegSync(keg);
            // Given back before the capacity check further down, so the old pour does not count
            // against the new one. With 12.5 used, an old quantity of 0.5 and a new one of 0.3,
            // the keg goes to 12.0 and then to 12.3.
            keg.used_quantity -= source.quantity;
            keg.updated_at = time;
            keg.markChanged("used_quantity");
            oldAction.deleted_at = time;
            oldAction.updated_at = time;
            oldAction.markChanged("deleted_at");
        }

        const QSet<QString> kegTables{Keg::staticTableName, KegAction::staticTableName};
        // Removal: the deleted row is passed alone, with no recipe changes, and the keg keeps the
        // returned quantity. Returning here also guarantees a non-zero divisor for the price
        // computed later.
        if (Money::isZeroQuantity(qty)) {
            recalculateAndSave(tx, {old}, old.menu_id, old.recipe_id, {}, keg, {oldAction}, skip);
            tx.signalTables(QSet<QString>{Receipt::staticTableName, ReceiptItem::staticTableName,
                                          ReceiptItemRecipeChange::staticTableName}
                                .unite(kegTables));
            return {};
        }

        // Widened before the addition so that the sum is formed in 64 bits. Prices 300 and 50 give
        // a unit price of 350, and a quantity of 0.5 gives a total of 175.
        const qint64 unitPrice = qint64(source.menu_price) + source.recipe_price;
        ReceiptItem item;
        item.uuid = newUuid();
        item.quantity = qty;
        item.menu_id = source.menu_id;
        item.receipt_uuid = source.receipt_uuid;
        item.markcode = source.markcode;
        item.menu_price = source.menu_price;
        item.recipe_id = source.recipe_id;
        item.recipe_price = source.recipe_price;
        item.is_recipe_change = source.is_recipe_change;
        item.rr_status = source.rr_status;
        item.rr_description = source.rr_description;
        item.tspiot_status = source.tspiot_status;
        item.tspiot_description = source.tspiot_description;
        item.discount_id = source.discount_id;
        item.discount_base_sum = source.discount_base_sum;
        item.discount_base_percent = source.discount_base_percent;
        item.total = Money::toField(Money::times(unitPrice, qty));
        item.price = Money::toField(unitPrice);
        item.status = ReceiptItemStatus::PENDING_STATUS;
        item.in_work = false;
        item.created_by = currentUserId();
        item.created_at = time;
        item.updated_at = time;
        // Names the columns assigned above, apart from the uuid and the timestamps. A column added
        // to the copy needs its name here too.
        for (const char* field : {"quantity", "menu_id", "receipt_uuid", "markcode", "menu_price", "recipe_id",
                                  "recipe_price", "is_recipe_change", "rr_status", "rr_description", "tspiot_status",
                                  "tspiot_description", "discount_id", "discount_base_sum", "discount_base_percent",
                                  "total", "price", "status", "in_work", "created_by"})
            item.markChanged(field);

        KegAction action;
        if (!oldAction.uuid.isEmpty()) {
            // Compared as scaled quantities rather than raw doubles, so that fraction noise does
            // not decide the result. Filling the keg exactly is allowed; going over throws, and
            // neither the order nor the keg has been written by then.
            if (Money::scaledQuantity(keg.quantity)
                < Money::scaledQuantity(keg.used_quantity) + Money::scaledQuantity(qty))
                throw TextException(FlowTexts::tr(FlowTexts::KegVolumeExceeded), QString());
            const qint64 pourTime = now();
            keg.used_quantity += qty;
            keg.updated_at = pourTime;
            action.uuid = newUuid();
            action.keg_uuid = keg.uuid;
            action.type = KegAction::TYPE_SELL;
            action.quantity = qty;
            action.receipt_item_uuid = item.uuid;
            action.created_by = currentUserId();
            action.created_at = pourTime;
            action.updated_at = pourTime;
            for (const char* field : {"keg_uuid", "type", "quantity", "receipt_item_uuid", "created_by"})
                action.markChanged(field);
        }

        // Needs the new item's uuid and quantity, so it comes after they are set, and it reads the
        // modifiers through the untouched copy.
        const RepricedRecipeChanges repriced = repriceRecipeChanges(item, source);
        if (!repriced.changes.isEmpty()) {
            item.total = Money::toField(qint64(item.total) + repriced.total);
            // The unit price is derived again from the total that now includes the modifiers: 175
            // plus 20 is 195, and divided by 0.5 that gives 390.
            item.price = Money::toField(Money::divide(item.total, qty));
        }

        // The deleted row goes first, as the helper expects, and the new one second, so the
        // recalculation sees the old item gone and the new one in its place.
        recalculateAndSave(tx, {old, item}, item.menu_id, item.recipe_id, repriced.changes, keg, {oldAction, action},
                           skip);
        tx.signalTables(QSet<QString>{Order::staticTableName, Receipt::staticTableName, ReceiptItem::staticTableName,
                                      ReceiptItemRecipeChange::staticTableName}
                            .unite(kegTables));
        return {};
    });
}
