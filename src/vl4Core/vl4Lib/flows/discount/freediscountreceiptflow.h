#pragma once

#include "flows/discount/idiscountflow.h"

// "change_free_discount_receipt": a discount typed in by the user on the
// whole of one order, spread over the items of its full receipts.
//
// Params: "order_uuid", "type" ("percent": "value" is a percent, fractions
// allowed; anything else: a sum in minor units), "value" (number). Result: []
// or (message, description).
class FreeDiscountReceiptFlow : public IDiscountFlow
{
public:
    FreeDiscountReceiptFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    QString type;
    double value;
};
