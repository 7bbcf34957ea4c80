#pragma once

#include "entities/receiptitem.h"
#include "entities/receiptitemstatusat.h"
#include "flows/flowframe.h"

// "receipt_item_status": the cook moves a receipt item one kitchen step,
// "pending" → "preparing" → "ready". Moving to "preparing" creates the item's
// status-time row; moving to "ready" records the ready time on it (the row is
// found again by the item's uuid). When the terminal groups items, the items
// of the row the cook sees move together, by the one rule the kitchen
// screens group them by (KitchenGrouping).
//
// Params: "uuid" (the item), "receipt_uuid", "menu_id" (read for the callers'
// shape; the group is that of the item itself). Result: [] on success,
// [message] on failure (logged at level 3).
class ReceiptItemStatusFlow : public FlowFrame
{
public:
    ReceiptItemStatusFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

    // One kitchen step of the item at `now`. `record` comes in empty and
    // holds the status-time row to write afterwards (empty: none); a "ready"
    // step loads the item's stored row. Writes nothing.
    void applyNextStatus(ReceiptItem& item, ReceiptItemStatusAt& record, qint64 now) const;

private:
    // The items the kitchen screens show in one row with the item, the item
    // first (KitchenGrouping).
    QList<ReceiptItem> rowItems(const ReceiptItem& item) const;

    QString uuid;
    QString receipt_uuid;
    int menu_id;
};
