#pragma once

#include "flows/discount/idiscountflow.h"

// "undo_discount_receipt": takes the receipt discount off the whole of one
// order (each item's receipt share goes back into its total; the receipts and
// the order lose their discount fields). When the order's receipts carry no
// discount of their own but the order's client has a client discount, only
// "is_change_client" true lets it pass, without changing anything.
//
// Params: "order_uuid", "is_change_client" (bool). Result: [] or (message,
// description).
class UndoDiscountReceiptFlow : public IDiscountFlow
{
public:
    UndoDiscountReceiptFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    bool isChangeClient;
};
