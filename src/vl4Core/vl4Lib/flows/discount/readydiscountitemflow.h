#pragma once

#include "flows/discount/idiscountflow.h"

// "change_discount_receipt_item": a discount of the discount list on the
// listed items of one order, then the order's receipt discount spread again.
// The discount must be one that may be applied now (active, not deleted, in
// its schedule), and no item may fall below its own menu position's minimum
// price.
//
// Params: "id" (discount id), "uuids_array" (item uuids), "order_uuid"
// (optional: else the first listed item's order). Result: [] or (message,
// description).
class ReadyDiscountItemFlow : public IDiscountFlow
{
public:
    ReadyDiscountItemFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    int discountId;
    QStringList uuids;
};
