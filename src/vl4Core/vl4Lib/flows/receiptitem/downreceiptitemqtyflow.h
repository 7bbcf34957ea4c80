#pragma once

#include "flows/receiptitem/ichangereceiptitem.h"

// "down_receipt_item_qty": lowers the count of a grouped row of counted
// items by removing pieces (softly, with a write-off reason), pieces not yet
// in work first. A receipt left without live items is removed with them.
//
// Params: "qty" (the new count, not negative), "uuids_array" (the row's item
// uuids), "reason_uuid" (the write-off reason). Result: [] on success,
// (message, description) on failure.
class DownReceiptItemQtyFlow : public IChangeReceiptItem
{
public:
    DownReceiptItemQtyFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

    // The pieces to remove, as removed copies: those not in work first, in
    // list order, then those in work; none when `count` is 0 or less.
    QList<ReceiptItem> itemsToRemove(const QList<ReceiptItem>& items, qint64 count, qint64 time) const;

private:
    QString reason_uuid;
    double qty;
    QStringList uuids;
};
