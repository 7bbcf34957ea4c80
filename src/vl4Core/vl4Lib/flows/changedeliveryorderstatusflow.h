#pragma once

#include "flows/flowframe.h"

// "change_delivery_order_status_flow": moves the delivery order the arguments
// name one step along its chain of statuses ("created", "production",
// "preparation", "produced", "to_client", "given"), or closes it ("closed").
//
// Params: "order_uuid", "cancel_order" (bool). Result: [] or (message,
// description).
class ChangeDeliveryOrderStatusFlow : public FlowFrame
{
public:
    ChangeDeliveryOrderStatusFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

    // The status that follows `status`; itself at the end of the chain and for
    // any text not in it.
    static QString nextStatus(const QString& status);

private:
    QString orderUuid;
    bool cancel;
};
