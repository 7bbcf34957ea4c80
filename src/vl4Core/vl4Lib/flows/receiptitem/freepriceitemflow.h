#pragma once

#include "flows/receiptitem/ichangereceiptitem.h"

// "change_free_price_item": sets the price named at the time of sale on the
// listed items, after checking it against the menu position of the item
// named by "uuid", and recalculates the items' order with its discounts.
//
// Params: "uuid" (the item the price was named for), "value" (the price,
// minor units, not negative), "uuids_array" (the items to re-price). Result:
// [] on success, (message, description) on failure.
class FreePriceItemFlow : public IChangeReceiptItem
{
public:
    FreePriceItemFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    QString uuid;
    int value;
    QStringList uuids;
};
