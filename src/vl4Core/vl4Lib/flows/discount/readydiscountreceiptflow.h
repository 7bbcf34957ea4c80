#pragma once

#include "flows/discount/idiscountflow.h"

// "change_discount_receipt": a discount of the discount list on the whole of
// one order, spread over the items of its full receipts and named on every
// receipt and on the order. The discount must be one that may be applied now
// (active, not deleted, in its schedule).
//
// Params: "order_uuid", "id" (discount id). Result: [] or (message, description).
class DiscountReceiptFlow : public IDiscountFlow
{
public:
    DiscountReceiptFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    int discountId;
};
