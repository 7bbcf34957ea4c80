#include "flows/booking/deletebookingtableflow.h"

#include "entities/tablebooking.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"

VL_REGISTER_FLOW(DeleteBookingTableFlow, "delete_booking_table_flow")

DeleteBookingTableFlow::DeleteBookingTableFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IBookingFlow(env, services, params, QString(), VL_FLOW_LOG("[FLOW][DELETEBOOKINGTABLE] status=error msg=")),
      uuid(textParam(params.value(QStringLiteral("uuid"))))
{
}

QJsonObject DeleteBookingTableFlow::makeDeleteBody(const Order& order)
{
    QJsonObject body = order.toJson();
    body.insert(QStringLiteral("type_operation"), QStringLiteral("delete"));
    return QJsonObject{{QStringLiteral("orders"), body}};
}

QFuture<QList<QJSValue>> DeleteBookingTableFlow::run()
{
    return runOnPool([this]() -> QList<QJSValue> {
        const QString time = nowText();
        TableBooking booking = logicService->tableBooking(uuid).tableBooking().result();
        Order order = logicService->order(booking.order_uuid).order().result();
        if (booking.uuid.isEmpty() || order.uuid.isEmpty())
            throw TextException(FlowTexts::tr(FlowTexts::CannotDeleteBooking),
                                FlowTexts::tr(booking.uuid.isEmpty() ? FlowTexts::BookingNotFound
                                                                     : FlowTexts::BookingOrderNotFound));
        sendToCloud(makeDeleteBody(order));

        FlowTransaction tx(env);
        booking.deleted_at = time;
        booking.updated_at = time;
        write(tx, booking);
        QList<TableBookingToTable> links = storedLinks(booking.uuid);
        for (TableBookingToTable& link : links) {
            link.deleted_at = time;
            link.updated_at = time;
        }
        write(tx, links);
        if (order.shift_uuid.isEmpty()) {
            const qint64 seconds = now();
            order.deleted_at = seconds;
            order.updated_at = seconds;
            write(tx, order);
        }
        tx.signalTables({Order::staticTableName, TableBooking::staticTableName});
        tx.commit();
        return {};
    });
}
