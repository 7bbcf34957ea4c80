/*
 * Marks an order as deleted inside one transaction, and with it the table booking that belongs to
 * it and the booking's links to tables. The removal rule is checked before anything is read or
 * changed. After the commit the terminal's current order is emptied.
 */
#include "flows/order/removeorderflow.h"

#include "appcore/appenv.h"
#include "entities/tablebooking.h"
#include "entities/tablebookingtotable.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"

#include <QDateTime>

VL_REGISTER_FLOW(RemoveOrderFlow, "remove_order")

RemoveOrderFlow::RemoveOrderFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : FlowFrame(env, services, params, QStringLiteral("remove_order_flow"),
                VL_FLOW_LOG("[FLOW][REMOVEORDER] status=error msg=")),
      uuid(params.value(QStringLiteral("uuid")).toString())
{
}

QString RemoveOrderFlow::bookingTime()
{
    // The clock is read in UTC, which is why the offset can be a fixed text: 12:05:07.040 ends in
    // "T12:05:07.040+00:00". Local time here would make that offset wrong.
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("+00:00");
}

QFuture<QList<QJSValue>> RemoveOrderFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        requireRule(BusinessAccessService::RemoveOrder, QVariant(uuid), FlowTexts::CannotRemoveOrder);
        const qint64 time = now();
        Order order = logicService->order(uuid).order().result();
        if (order.uuid.isEmpty())
            throw TextException(FlowTexts::tr(FlowTexts::OrderNotFoundMark), QString());
        order.deleted_at = time;
        order.updated_at = time;
        order.markChanged("deleted_at");
        tx.save(order);

        TableBooking booking = logicService->order(order.uuid).tableBooking().result();
        if (!booking.uuid.isEmpty()) {
            // One stamp serves the booking and its links, so their times agree to the millisecond.
            // The order itself takes the numeric time read above.
            const QString stamp = bookingTime();
            booking.updated_at = stamp;
            booking.deleted_at = stamp;
            booking.markChanged("deleted_at");
            tx.save(booking);

            QList<TableBookingToTable> links = logicService->tableBooking(booking.uuid).tableBookingsToTable().result();
            for (TableBookingToTable& link : links) {
                link.updated_at = stamp;
                link.deleted_at = stamp;
                link.markChanged("deleted_at");
            }
            tx.save(links);
        }

        tx.signalTables({Order::staticTableName});
        // The commit is made here by hand because the next line changes what the terminal shows.
        // An exception before that point leaves the current order as it was.
        tx.commit();
        env->currentOrder.setValue(Order());
        return {};
    });
}
