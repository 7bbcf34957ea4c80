#include "flows/receiptitem/receiptitemrecipeflow.h"

#include "appcore/appenv.h"
#include "entities/recipe.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"
#include "services/mathcore/money.h"

#include <QJsonObject>

VL_REGISTER_FLOW(ReceiptItemRecipeFlow, "change_receipt_item_recipe")

namespace {

// What a stored modifier row stands for before discounts.
qint64 undiscountedTotal(const ReceiptItemRecipeChange& change)
{
    return qint64(change.discount_amount) + change.total + change.discount_receipt_amount;
}

} // namespace

ReceiptItemRecipeFlow::ReceiptItemRecipeFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IChangeReceiptItem(env, services, params, QStringLiteral("receipt_item_recipe_flow"),
                         VL_FLOW_LOG("[FLOW][RECEIPTITEMRECIPE] status=error msg=")),
      receipt_item_uuid(params.value(QStringLiteral("receipt_item_uuid")).toString()),
      modItems(params.value(QStringLiteral("mod_items")).toObject().value(QStringLiteral("modItems")).toArray())
{
}

ReceiptItemRecipeChange ReceiptItemRecipeFlow::findByRecipeChangeTo(const RecipeChangeTo& option,
                                                                    const QList<ReceiptItemRecipeChange>& stored)
{
    for (const ReceiptItemRecipeChange& change : stored) {
        if (change.recipe_change_to_id == option.id)
            return change;
    }
    return {};
}

ReceiptItemRecipeChange ReceiptItemRecipeFlow::findRemoval(const QString& nomenclatureUuid, const QString& recipeUuid,
                                                           const QList<ReceiptItemRecipeChange>& stored)
{
    for (const ReceiptItemRecipeChange& change : stored) {
        if (change.removed_nomenclature_uuid == nomenclatureUuid
            && change.removed_nomenclature_recipe_uuid == recipeUuid)
            return change;
    }
    return {};
}

QList<ReceiptItemRecipeChange> ReceiptItemRecipeFlow::removedChanges(const QList<ReceiptItemRecipeChange>& wanted,
                                                                     const QList<ReceiptItemRecipeChange>& stored,
                                                                     qint64 time)
{
    QList<ReceiptItemRecipeChange> removed;
    for (const ReceiptItemRecipeChange& change : stored) {
        bool kept = false;
        for (const ReceiptItemRecipeChange& row : wanted) {
            if (change.is_removed ? (row.removed_nomenclature_recipe_uuid == change.removed_nomenclature_recipe_uuid
                                     && row.removed_nomenclature_uuid == change.removed_nomenclature_uuid)
                                  : row.recipe_change_to_id == change.recipe_change_to_id) {
                kept = true;
                break;
            }
        }
        if (kept)
            continue;
        ReceiptItemRecipeChange copy = change;
        copy.updated_at = time;
        copy.deleted_at = time;
        copy.markChanged("deleted_at");
        removed << copy;
    }
    return removed;
}

QFuture<QList<QJSValue>> ReceiptItemRecipeFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        const QString title = FlowTexts::tr(FlowTexts::CannotEditOrder);
        ReceiptItem item = logicService->receiptItem(receipt_item_uuid).item().result();
        requireRule(BusinessAccessService::EditOrder, orderUuidOfItem(item), FlowTexts::CannotEditOrder);

        if (item.uuid.isEmpty())
            throw TextException(title, FlowTexts::tr(FlowTexts::ItemNotFound));
        if (Money::isZeroQuantity(item.quantity))
            throw TextException(title, FlowTexts::tr(FlowTexts::QuantityZero));

        changeGroupIds = logicService->recipeChange(QString()).listChangeId().result();
        const QList<ReceiptItemRecipeChange> stored =
            logicService->receiptItem(item.uuid).receiptItemRecipeChanges().result();

        qint64 sum = 0;
        bool changed = false;
        QList<ReceiptItemRecipeChange> wanted;
        for (const QJsonValue& value : modItems) {
            const QJsonObject entry = value.toObject();
            const double quantity = doubleParam(entry.value(QStringLiteral("qty")));
            const int optionId = intParam(entry.value(QStringLiteral("recipeChangeToId")));
            const int price = intParam(entry.value(QStringLiteral("price")));
            const double stepQuantity = doubleParam(entry.value(QStringLiteral("stepQuantity")));
            const bool isRemoved = entry.value(QStringLiteral("isRemoved")).toBool(false);
            if (price < 0)
                throw TextException(title, FlowTexts::tr(FlowTexts::PriceNegative));

            RecipeChangeTo option;
            QString recipeUuid;
            QString nomenclatureUuid;
            ReceiptItemRecipeChange match;
            if (isRemoved) {
                recipeUuid =
                    logicService->recipe(intParam(entry.value(QStringLiteral("remove_nomenclature_recipe_id"))))
                        .recipe()
                        .result()
                        .uuid;
                nomenclatureUuid =
                    logicService->nomenclature(intParam(entry.value(QStringLiteral("remove_nomenclature_id"))))
                        .nomenclature()
                        .result()
                        .uuid;
                match = findRemoval(nomenclatureUuid, recipeUuid, stored);
            } else {
                option = logicService->recipeChangeTo(optionId).recipeChangeTo().result();
                if (quantity < 0 && !option.is_sub_free)
                    throw TextException(title, FlowTexts::tr(FlowTexts::QuantityNegative));
                match = findByRecipeChangeTo(option, stored);
            }
            const bool perUnit = option.id != 0 && changeGroupIds.contains(option.recipe_change_id);
            const bool subFree = option.is_sub_free && quantity < 0;
            const qint64 chargedPrice = perUnit ? Money::times(price, item.quantity) : price;

            if (!match.uuid.isEmpty() && match.is_removed) {
                wanted << match;
                continue;
            }
            if (!match.uuid.isEmpty() && match.quantity == quantity) {
                wanted << match;
                sum += undiscountedTotal(match);
                continue;
            }
            if (!match.uuid.isEmpty()) {
                ReceiptItemRecipeChange copy = match;
                copy.price = Money::toField(chargedPrice);
                copy.recipe_change_to_id = option.id;
                copy.step_quantity = stepQuantity;
                copy.updated_at = now();
                copy.quantity = quantity;
                copy.total = Money::toField(Money::times(copy.price, quantity));
                if (subFree) {
                    copy.discount_amount = 0;
                    copy.discount_receipt_amount = 0;
                    copy.price = 0;
                    copy.total = 0;
                    copy.markChanged("discount_amount");
                    copy.markChanged("discount_receipt_amount");
                }
                for (const char* field : {"price", "recipe_change_to_id", "step_quantity", "quantity", "total"})
                    copy.markChanged(field);
                wanted << copy;
                sum += copy.total;
                changed = true;
                continue;
            }

            const qint64 time = now();
            ReceiptItemRecipeChange row;
            row.uuid = newUuid();
            row.created_at = time;
            row.updated_at = time;
            row.discount_amount = 0;
            row.discount_receipt_amount = 0;
            row.receipt_item_uuid = item.uuid;
            row.step_quantity = stepQuantity;
            for (const char* field : {"discount_amount", "discount_receipt_amount", "receipt_item_uuid", "step_quantity",
                                      "is_removed", "price", "total", "quantity", "recipe_change_to_id", "base_price"})
                row.markChanged(field);
            if (isRemoved) {
                row.is_removed = true;
                row.removed_nomenclature_recipe_uuid = recipeUuid;
                row.removed_nomenclature_uuid = nomenclatureUuid;
                row.markChanged("removed_nomenclature_recipe_uuid");
                row.markChanged("removed_nomenclature_uuid");
            } else {
                row.recipe_change_to_id = option.id;
                row.base_price = price;
                row.price = Money::toField(chargedPrice);
                row.quantity = quantity;
                row.total = Money::toField(Money::times(row.price, quantity));
                if (subFree) {
                    row.price = 0;
                    row.total = 0;
                }
                sum += row.total;
            }
            wanted << row;
            changed = true;
        }

        const qint64 time = now();
        const QList<ReceiptItemRecipeChange> removed = removedChanges(wanted, stored, time);
        if (removed.isEmpty() && !changed) {
            tx.rollback();
            return {};
        }

        if (!wanted.isEmpty()) {
            item.is_recipe_change = true;
            item.markChanged("is_recipe_change");
        }
        const qint64 unitPrice = qint64(item.menu_price) + item.recipe_price;
        item.total = Money::toField(Money::times(unitPrice, item.quantity) + sum);
        item.price = Money::toField(unitPrice + Money::divide(sum, item.quantity));
        item.in_work = false;
        item.updated_at = time;
        item.markChanged("total");
        item.markChanged("price");
        item.markChanged("in_work");

        wanted += removed;
        const OrderContent content =
            recalculateOrder(orderUuidOfItem(item), {item}, wanted, item.menu_id, item.recipe_id);
        saveChangedRecipeChanges(tx, content.recipeChanges);
        saveChangedReceiptItems(tx, content.items);
        saveChangedReceipts(tx, content.receipts);
        saveOrder(tx, content.order, true);
        tx.signalTables({ReceiptItemRecipeChange::staticTableName, ReceiptItem::staticTableName,
                         Receipt::staticTableName, Order::staticTableName});
        return {};
    });
}
