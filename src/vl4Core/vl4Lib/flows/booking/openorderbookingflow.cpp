#include "flows/booking/openorderbookingflow.h"

#include "appcore/appenv.h"
#include "entities/tablebooking.h"
#include "entities/tablebookingtotable.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"

VL_REGISTER_FLOW(OpenOrderBookingFlow, "open_order_booking_flow")

OpenOrderBookingFlow::OpenOrderBookingFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IChangeOrder(env, services, params, QStringLiteral("open_order_booking_flow"),
                   VL_FLOW_LOG("[FLOW][OPENORDERBOOKING] status=error msg=")),
      uuid(textParam(params.value(QStringLiteral("uuid"))))
{
}

QFuture<QList<QJSValue>> OpenOrderBookingFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        const TableBooking booking = logicService->tableBooking(uuid).tableBooking().result();
        Order order = logicService->order(booking.order_uuid).order().result();
        if (booking.uuid.isEmpty() || order.uuid.isEmpty())
            throw TextException(FlowTexts::tr(FlowTexts::CannotConfirmBooking),
                                FlowTexts::tr(FlowTexts::BookingOrderNotFound));
        order.shift_uuid = env->generalShift.value().uuid;
        order.markChanged("shift_uuid");
        order.number = nextOrderNumber();
        order.markChanged("number");
        const QList<TableBookingToTable> links = logicService->tableBooking(uuid).tableBookingsToTable().result();
        if (!links.isEmpty()) {
            order.table_uuid = links.first().table_uuid;
            order.markChanged("table_uuid");
        }
        tx.save(order);
        tx.signalTables({Order::staticTableName});
        return {};
    });
}
