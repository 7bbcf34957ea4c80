#pragma once

#include "entities/order.h"
#include "entities/tablebooking.h"
#include "flows/booking/ibookingflow.h"

#include <QJsonArray>

// "booking_table_flow": books tables, or changes a booking: the booking, its
// table links and the order the booking owns go to the cloud ("/orders", a
// POST for a new booking, a PATCH of the order otherwise), then into the
// local store.
//
// Params: {"booking": {"uuid" (empty: a new booking), "table_uuids" (array of
// {"table_uuid"}), "number_guests" (decimal text or whole number),
// "start_at", "end_at", "min_order_amount", "client_uuid", "phone_number",
// "name", "comment"}}. Result: [] or (message, description).
class BookingTableFlow : public IBookingFlow
{
public:
    BookingTableFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

    // The order in the cloud's form, with its booking and the booking's
    // links under "tableBooking".
    QJsonObject makeOrderBody(const TableBooking& booking, const Order& order, const QJsonArray& links) const;
    // The links of the requested tables: a stored link where the table has
    // one, else a new link.
    QJsonArray makeTableLinks(const TableBooking& booking) const;
    // A time of the order as the cloud's server time: UTC + 3 hours,
    // "yyyy-MM-dd HH:mm:ss".
    static QString formatServerTime(qint64 seconds);

private:
    // Stores the new links and marks the stored links of tables no longer
    // booked deleted.
    void saveTableLinks(FlowTransaction& tx, const QJsonArray& links) const;

    QString uuid;
    QJsonArray tableUuids;
    int numberGuests;
    QString startAt;
    QString endAt;
    int minOrderAmount;
    QString clientUuid;
    QString phoneNumber;
    QString bookingName;
    QString comment;
};
