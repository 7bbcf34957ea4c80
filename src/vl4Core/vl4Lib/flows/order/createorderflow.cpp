/*
 * Creates an order row and publishes it as the current order. Inside the transaction it checks the
 * creation rule, gathers the number, the shift and the first active status, fills a new Order,
 * saves and commits it. No receipt or item is created here.
 */
#include "flows/order/createorderflow.h"

#include "appcore/appenv.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"

VL_REGISTER_FLOW(CreateOrderFlow, "create_order")

CreateOrderFlow::CreateOrderFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IChangeOrder(env, services, params, QStringLiteral("create_order_flow"),
                   VL_FLOW_LOG("[FLOW][CREATEORDER] status=error msg=")),
      tableUuid(params.value(QStringLiteral("tableUuid")).toString()),
      source_type(params.value(QStringLiteral("source_type")).toString(Order::SOURCE_TYPE_SELF)),
      source(params.value(QStringLiteral("source")).toString(Order::SOURCE_LOCAL))
{
}

QFuture<QList<QJSValue>> CreateOrderFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        requireRule(BusinessAccessService::CreateOrder, QVariant(), FlowTexts::CannotCreate);
        // Taken inside the transaction that also saves the order, so the number and the row that
        // uses it belong together.
        const QString number = nextOrderNumber();
        const QString shiftUuid = env->generalShift.value().uuid;
        const QString status = logicService->orderStatus(QString()).firstActive().result();
        const qint64 time = now();

        Order order;
        order.uuid = newUuid();
        order.number = number;
        order.shift_uuid = shiftUuid;
        order.status = status;
        order.table_uuid = tableUuid;
        order.number_guests = 1;
        // The defaults for source and source_type apply only when the argument is missing or is
        // not a string; an empty string is stored as sent.
        order.source = source;
        order.source_type = source_type;
        order.created_at = time;
        order.updated_at = time;
        order.created_by = currentUserId();
        // Names the columns filled above for the save; a field added to the order here needs its
        // name in this list too.
        for (const char* field :
             {"number", "shift_uuid", "status", "table_uuid", "number_guests", "source", "source_type", "created_by"})
            order.markChanged(field);

        tx.save(order);
        tx.signalTables({Order::staticTableName});
        // Committed here and not left to the end of the run, so that the order becomes current
        // only after its row is stored.
        tx.commit();
        env->currentOrder.setValue(order);
        return {};
    });
}
