#pragma once

#include "flows/receiptitem/ichangereceiptitem.h"

// "change_receipt_item_bulk_qty": replaces one item (a position sold by
// weight or volume, kegs included) by a new item of another quantity, or
// removes it when the quantity is 0. A keg gets the old quantity back and
// gives the new one; the item's modifiers move to the new item.
//
// Params: "uuid" (the item), "qty" (the new quantity, not negative),
// "reason_uuid" (the write-off reason of the replaced item). Result: [] on
// success, (message, description) on failure.
class ReceiptItemBulkQtyFlow : public IChangeReceiptItem
{
public:
    ReceiptItemBulkQtyFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    void recalculateAndSave(FlowTransaction& tx, const QList<ReceiptItem>& items, int menuId, int recipeId,
                            const QList<ReceiptItemRecipeChange>& changes, const Keg& keg,
                            const QList<KegAction>& actions, bool skip);

    QString uuid;
    QString reason_uuid;
    double qty;
};
