#include "flows/changedeliveryorderstatusflow.h"

#include "entities/order.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"

#include <QHash>

VL_REGISTER_FLOW(ChangeDeliveryOrderStatusFlow, "change_delivery_order_status_flow")

namespace {

const QString ClosedStatus = QStringLiteral("closed");

} // namespace

ChangeDeliveryOrderStatusFlow::ChangeDeliveryOrderStatusFlow(AppEnv* env, const AppServices& services,
                                                             const QJsonObject& params)
    : FlowFrame(env, services, params, QString(), VL_FLOW_LOG("[FLOW][CHANGEDELIVERYORDERSTATUS] status=error msg=")),
      orderUuid(textParam(params.value(QStringLiteral("order_uuid")))),
      cancel(params.value(QStringLiteral("cancel_order")).toBool(false))
{
}

QString ChangeDeliveryOrderStatusFlow::nextStatus(const QString& status)
{
    static const QHash<QString, QString> chain{
        {QStringLiteral("created"), QStringLiteral("production")},
        {QStringLiteral("production"), QStringLiteral("preparation")},
        {QStringLiteral("preparation"), QStringLiteral("produced")},
        {QStringLiteral("produced"), QStringLiteral("to_client")},
        {QStringLiteral("to_client"), QStringLiteral("given")},
    };
    return chain.value(status, status);
}

QFuture<QList<QJSValue>> ChangeDeliveryOrderStatusFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        // The order named, never the one that happens to be current here.
        if (orderUuid.isEmpty())
            throw TextException(FlowTexts::tr(FlowTexts::NoCurrentOrder), QString());
        Order order = logicService->order(orderUuid).order().result();
        if (order.uuid.isEmpty())
            throw TextException(FlowTexts::tr(FlowTexts::OrderNotFound), QString());
        order.updated_at = now();
        const QString status = cancel ? ClosedStatus : nextStatus(order.status);
        if (cancel || status != order.status) {
            order.status = status;
            order.markChanged("status");
        }
        tx.save(order);
        tx.signalTables({Order::staticTableName});
        return {};
    });
}
