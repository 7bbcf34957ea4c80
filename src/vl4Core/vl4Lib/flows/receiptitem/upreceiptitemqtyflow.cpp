#include "flows/receiptitem/upreceiptitemqtyflow.h"

#include "appcore/appenv.h"
#include "entities/recipe.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"
#include "services/mathcore/money.h"

#include <cmath>

VL_REGISTER_FLOW(UpReceiptItemQtyFlow, "up_receipt_item_qty")

UpReceiptItemQtyFlow::UpReceiptItemQtyFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IChangeReceiptItem(env, services, params, QStringLiteral("up_receipt_item_qty_flow"),
                         VL_FLOW_LOG("[FLOW][UPRECEIPTITEMQTY] status=error msg=")),
      qty(std::trunc(doubleParam(params.value(QStringLiteral("qty"))))),
      uuids(texts(params.value(QStringLiteral("uuids_array")).toArray()))
{
}

int UpReceiptItemQtyFlow::recipeUnitPrice(int recipeId) const
{
    if (recipeId == 0)
        return 0;
    const Recipe recipe = logicService->recipe(recipeId).recipe().result();
    if (Money::isZeroQuantity(recipe.quantity_in))
        return recipe.price;
    return Money::toField(Money::divide(recipe.price, recipe.quantity_in));
}

QFuture<QList<QJSValue>> UpReceiptItemQtyFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        const QString title = FlowTexts::tr(FlowTexts::CannotEditOrderPlain);
        const ReceiptItem source =
            uuids.isEmpty() ? ReceiptItem() : logicService->receiptItem(uuids.first()).item().result();
        requireRule(BusinessAccessService::EditOrder, orderUuidOfItem(source), FlowTexts::CannotEditOrderPlain);
        if (uuids.isEmpty())
            throw TextException(FlowTexts::tr(FlowTexts::NoItemsToRaise), QString());
        if (qty < 0)
            throw TextException(title, FlowTexts::tr(FlowTexts::QuantityNegative));
        if (!std::isfinite(qty))
            throw TextException(title, FlowTexts::tr(FlowTexts::QuantityInvalid));
        // Each piece is a row written in this one transaction, which holds
        // the store for every other flow until it ends.
        if (qty > MaxPieces)
            throw TextException(title, FlowTexts::tr(FlowTexts::QuantityTooLarge).arg(MaxPieces));
        if (source.uuid.isEmpty())
            throw TextException(title, FlowTexts::tr(FlowTexts::ItemNotFound));
        MenuLogic menuLogic = logicService->menu(source.menu_id);
        if (menuLogic.menu().result().is_bulk)
            throw TextException(title, FlowTexts::tr(FlowTexts::LogicError));
        const Nomenclature nomenclature = menuLogic.nomenclature().result();
        const int userId = currentUserId();
        const int recipePrice = recipeUnitPrice(source.recipe_id);

        QList<ReceiptItem> added;
        const qint64 missing = qint64(qty) - uuids.size();
        for (qint64 i = 0; i < missing; ++i) {
            const qint64 time = now();
            ReceiptItem item;
            item.uuid = newUuid();
            item.quantity = 1.0;
            item.menu_id = source.menu_id;
            item.receipt_uuid = source.receipt_uuid;
            item.comment = source.comment;
            item.recipe_id = source.recipe_id;
            item.is_recipe_change = source.is_recipe_change;
            item.nomenclature_uuid = nomenclature.uuid;
            item.menu_price = source.menu_price;
            item.price = Money::toField(qint64(source.menu_price) + recipePrice);
            item.total = item.price;
            item.recipe_price = recipePrice;
            item.status = ReceiptItemStatus::PENDING_STATUS;
            item.created_by = userId;
            item.created_at = time;
            item.updated_at = time;
            for (const char* field : {"quantity", "menu_id", "receipt_uuid", "comment", "recipe_id", "is_recipe_change",
                                      "nomenclature_uuid", "menu_price", "price", "total", "recipe_price", "status",
                                      "created_by"})
                item.markChanged(field);
            added << item;
        }

        const OrderContent content =
            recalculateOrder(orderUuidOfItem(source), added, {}, source.menu_id, source.recipe_id);
        saveOrder(tx, content.order, true);
        saveChangedReceiptItems(tx, content.items);
        saveChangedReceipts(tx, content.receipts);
        tx.signalTables({ReceiptItem::staticTableName, Receipt::staticTableName, Order::staticTableName});
        return {};
    });
}
