#pragma once

#include "flows/receiptitem/ichangereceiptitem.h"

// "up_receipt_item_qty": raises the count of a grouped row of counted items
// (one item row per piece) by adding pieces copied from the row's first item.
//
// Params: "qty" (the new count, whole number, not negative, at most
// MaxPieces), "uuids_array" (the row's item uuids). Result: [] on success,
// (message, description) on failure.
class UpReceiptItemQtyFlow : public IChangeReceiptItem
{
public:
    UpReceiptItemQtyFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

    // The largest count of one row: far above what one order of a kitchen
    // holds, and small enough that the rows are written in a moment.
    static constexpr int MaxPieces = 1000;

    // The recipe's price per unit of its yield; 0 without a recipe.
    int recipeUnitPrice(int recipeId) const;

private:
    double qty;
    QStringList uuids;
};
