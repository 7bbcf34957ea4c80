/*
 * Stores a new status on one order: the transaction body reads the row, changes it, marks the
 * field, saves it and signals the order table. An unknown uuid leaves the body by an exception
 * before the save.
 */
#include "flows/order/orderstatusflow.h"

#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"

VL_REGISTER_FLOW(OrderStatusFlow, "order_status")

OrderStatusFlow::OrderStatusFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : FlowFrame(env, services, params, QString(), VL_FLOW_LOG("[FLOW][ORDERSTATUS] status=error msg=", 3)),
      uuid(params.value(QStringLiteral("uuid")).toString()),
      statusName(params.value(QStringLiteral("statusName")).toString())
{
}

QFuture<QList<QJSValue>> OrderStatusFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        Order order = logicService->order(uuid).order().result();
        // A uuid without a row comes back as an Order with an empty uuid, so this test has to
        // stand before the row is changed and saved.
        if (order.uuid.isEmpty())
            throw TextException(FlowTexts::tr(FlowTexts::OrderNotFoundStatus), QString());
        order.status = statusName;
        order.updated_at = now();
        order.markChanged("status");
        tx.save(order);
        tx.signalTables({Order::staticTableName});
        return {};
    });
}
