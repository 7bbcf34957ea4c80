#pragma once

#include "flows/discount/idiscountflow.h"

// "change_free_discount_receipt_item": a discount typed in by the user on the
// listed items of one order, then the order's receipt discount spread again.
//
// Params: "type" ("percent": "value" is a whole percent; anything else: a sum
// in minor units), "value" (whole number), "uuids_array" (item uuids),
// "order_uuid" (optional: else the first listed item's order). Result: [] or
// (message, description).
class FreeDiscountItemFlow : public IDiscountFlow
{
public:
    FreeDiscountItemFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    QString type;
    int value;
    QStringList uuids;
};
