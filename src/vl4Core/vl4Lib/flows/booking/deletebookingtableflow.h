#pragma once

#include "entities/order.h"
#include "flows/booking/ibookingflow.h"

// "delete_booking_table_flow": cancels a booking: its order is deleted in the
// cloud, then the booking and its links are marked deleted locally, and the
// order too when it was never opened in a shift.
//
// Params: "uuid" (the booking). Result: [] or (message, description).
class DeleteBookingTableFlow : public IBookingFlow
{
public:
    DeleteBookingTableFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

    // {"orders": the order's JSON form with "type_operation" "delete"}.
    static QJsonObject makeDeleteBody(const Order& order);

private:
    QString uuid;
};
