#pragma once

#include "flows/flowframe.h"

// "order_status": sets the status text of one order (the kitchen marks an
// order "packaged", then "given"); the order row alone changes, with its
// outbox row, in one transaction.
//
// Params: "uuid", "statusName" (stored as given; empty is stored as NULL).
// Result: [] on success, (message, description) on failure (logged at level 3).
class OrderStatusFlow : public FlowFrame
{
public:
    OrderStatusFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    QString uuid;
    QString statusName;
};
