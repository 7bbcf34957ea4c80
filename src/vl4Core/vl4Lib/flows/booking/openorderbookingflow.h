#pragma once

#include "flows/order/ichangeorder.h"

// "open_order_booking_flow": the guests of a booking have come: the booking's
// order goes into the current general shift with the next order number, at
// the booking's first table, and is written with its outbox row.
//
// Params: "uuid" (the booking). Result: [] or (message, description).
class OpenOrderBookingFlow : public IChangeOrder
{
public:
    OpenOrderBookingFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    QString uuid;
};
