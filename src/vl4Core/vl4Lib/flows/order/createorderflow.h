#pragma once

#include "flows/order/ichangeorder.h"

// "create_order": opens a new, empty order in the current general shift,
// numbers it (inside the write transaction), writes it with its outbox row
// and makes it the terminal's current order.
//
// Params: "tableUuid", "source_type" (default "self"), "source" (default
// "local"). Result: [] on success, (message, description) on failure.
class CreateOrderFlow : public IChangeOrder
{
public:
    CreateOrderFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    QString tableUuid;
    QString source_type;
    QString source;
};
