#pragma once

#include "entities/recipechangeto.h"
#include "flows/receiptitem/ichangereceiptitem.h"

#include <QJsonArray>

// "change_receipt_item_recipe": replaces the modifiers (recipe changes) of
// one receipt item with the set the caller sends. Entries that match a
// stored modifier with the same quantity stay as they are, those whose
// quantity differs update it, new entries become new modifiers, and stored
// modifiers the set no longer holds are removed softly. The item's price and
// total follow the modifiers and its order is recalculated.
//
// Params: "receipt_item_uuid", "mod_items" {"modItems": [{"qty",
// "recipeChangeToId", "price", "stepQuantity", "isRemoved",
// "remove_nomenclature_recipe_id", "remove_nomenclature_id"}, ...]}.
// Result: [] on success (also when nothing changed), (message, description)
// on failure.
class ReceiptItemRecipeFlow : public IChangeReceiptItem
{
public:
    ReceiptItemRecipeFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

    // The first stored option row of the option; an empty record when none.
    static ReceiptItemRecipeChange findByRecipeChangeTo(const RecipeChangeTo& option,
                                                        const QList<ReceiptItemRecipeChange>& stored);
    // The first stored removal row of the ingredient; an empty record when none.
    static ReceiptItemRecipeChange findRemoval(const QString& nomenclatureUuid, const QString& recipeUuid,
                                               const QList<ReceiptItemRecipeChange>& stored);
    // The stored rows the wanted set no longer holds, as removed copies.
    static QList<ReceiptItemRecipeChange> removedChanges(const QList<ReceiptItemRecipeChange>& wanted,
                                                         const QList<ReceiptItemRecipeChange>& stored, qint64 time);

private:
    QString receipt_item_uuid;
    QJsonArray modItems;
    QList<int> changeGroupIds;
};
