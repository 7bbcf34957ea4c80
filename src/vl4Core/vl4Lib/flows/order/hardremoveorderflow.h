#pragma once

#include "flows/flowframe.h"

// "hard_remove_order": deletes an order for good — its recipe changes, items,
// receipts and the order row — and drops the outbox rows of those records
// that were not sent yet; no outbox row is written for the deletion. Rows of
// other tables that refer to the order stay. Only an order without live
// items, paid or printed receipts passes the removal rule. Afterwards the
// terminal has no current order.
//
// Params: "order_uuid". Result: [] on success, (message, description) on failure.
class HardRemoveOrderFlow : public FlowFrame
{
public:
    HardRemoveOrderFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    QString order_uuid;
};
