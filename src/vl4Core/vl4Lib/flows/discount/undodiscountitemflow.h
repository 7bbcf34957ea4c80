#pragma once

#include "flows/discount/idiscountflow.h"

// "undo_discount_item": takes the item discount off the listed items of one
// order (their amounts go back into their totals), then spreads the order's
// receipt discount again.
//
// Params: "uuids_array" (item uuids), "order_uuid" (optional: else the first
// listed item's order). Result: [] or (message, description).
class UndoDiscountItemFlow : public IDiscountFlow
{
public:
    UndoDiscountItemFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    QStringList uuids;
};
