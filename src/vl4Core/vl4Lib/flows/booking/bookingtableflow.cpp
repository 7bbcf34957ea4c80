#include "flows/booking/bookingtableflow.h"

#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

VL_REGISTER_FLOW(BookingTableFlow, "booking_table_flow")

namespace {

// The number of guests: a decimal text or a whole number; 0 otherwise.
int guestsParam(const QJsonValue& value)
{
    if (value.isString()) {
        bool ok = false;
        const int number = value.toString().toInt(&ok, 10);
        return ok ? number : 0;
    }
    return value.isDouble() ? value.toInt(0) : 0;
}

} // namespace

BookingTableFlow::BookingTableFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IBookingFlow(env, services, params, QString(), VL_FLOW_LOG("[FLOW][BOOKINGTABLE] status=error msg="))
{
    const QJsonObject booking = params.value(QStringLiteral("booking")).toObject();
    uuid = textParam(booking.value(QStringLiteral("uuid")));
    tableUuids = booking.value(QStringLiteral("table_uuids")).toArray();
    numberGuests = guestsParam(booking.value(QStringLiteral("number_guests")));
    startAt = textParam(booking.value(QStringLiteral("start_at")));
    endAt = textParam(booking.value(QStringLiteral("end_at")));
    minOrderAmount = intParam(booking.value(QStringLiteral("min_order_amount")));
    clientUuid = textParam(booking.value(QStringLiteral("client_uuid")));
    phoneNumber = textParam(booking.value(QStringLiteral("phone_number")));
    bookingName = textParam(booking.value(QStringLiteral("name")));
    comment = textParam(booking.value(QStringLiteral("comment")));
}

QFuture<QList<QJSValue>> BookingTableFlow::run()
{
    return runOnPool([this]() -> QList<QJSValue> {
        const bool create = uuid.isEmpty();
        TableBooking booking = logicService->tableBooking(uuid).tableBooking().result();
        if (!create && booking.uuid.isEmpty())
            throw TextException(FlowTexts::tr(FlowTexts::CannotChangeBooking), FlowTexts::tr(FlowTexts::BookingNotFound));
        const QString time = nowText();
        const qint64 seconds = now();
        if (create) {
            booking.uuid = newUuid();
            booking.created_by = currentUserId();
            booking.created_at = time;
        }
        booking.updated_at = time;
        booking.number_guests = numberGuests;
        booking.start_at = startAt;
        booking.end_at = endAt;
        booking.min_order_amount = minOrderAmount;
        booking.phone_number = phoneNumber;
        booking.name = bookingName;
        booking.comment = comment;

        Order order = logicService->order(booking.order_uuid).order().result();
        if (create) {
            order.uuid = newUuid();
            order.created_at = seconds;
            order.created_by = currentUserId();
            booking.order_uuid = order.uuid;
        } else if (order.uuid.isEmpty()) {
            throw TextException(FlowTexts::tr(FlowTexts::CannotChangeBooking),
                                FlowTexts::tr(FlowTexts::BookingOrderNotFound));
        }
        order.status = logicService->orderStatus(QString()).firstActive().result();
        order.number_guests = numberGuests;
        order.comment = comment;
        order.client_uuid = clientUuid;
        order.source = Order::SOURCE_LOCAL;
        order.source_type = Order::SOURCE_TYPE_SELF;
        order.updated_at = seconds;

        const QJsonObject body = makeOrderBody(booking, order, makeTableLinks(booking));
        sendToCloud(QJsonObject{{QStringLiteral("orders"), body}});

        FlowTransaction tx(env);
        saveTableLinks(tx, body.value(QStringLiteral("tableBooking"))
                               .toObject()
                               .value(QStringLiteral("tableBookingToTables"))
                               .toArray());
        write(tx, booking);
        write(tx, order);
        tx.signalTables({Order::staticTableName, TableBooking::staticTableName, TableBookingToTable::staticTableName});
        tx.commit();
        return {};
    });
}

QJsonObject BookingTableFlow::makeOrderBody(const TableBooking& booking, const Order& order,
                                            const QJsonArray& links) const
{
    QJsonObject bookingJson = booking.toJson();
    bookingJson.insert(QStringLiteral("tableBookingToTables"), links);
    QJsonObject body = order.toJson();
    body.insert(QStringLiteral("created_at"), formatServerTime(order.created_at));
    body.insert(QStringLiteral("updated_at"), formatServerTime(order.updated_at));
    body.insert(QStringLiteral("tableBooking"), bookingJson);
    body.insert(QStringLiteral("type_operation"), uuid.isEmpty() ? QStringLiteral("post") : QStringLiteral("patch"));
    return body;
}

QJsonArray BookingTableFlow::makeTableLinks(const TableBooking& booking) const
{
    const QString time = nowText();
    QHash<QString, TableBookingToTable> stored;
    for (const TableBookingToTable& link : storedLinks(uuid))
        stored.insert(link.table_uuid, link);
    QJsonArray links;
    for (const QJsonValue& element : tableUuids) {
        if (!element.isObject())
            continue;
        QJsonObject link = element.toObject();
        const QString table = textParam(link.value(QStringLiteral("table_uuid")));
        const auto found = stored.constFind(table);
        if (found != stored.constEnd()) {
            links.append(found.value().toJson());
            continue;
        }
        link.insert(QStringLiteral("uuid"), newUuid());
        link.insert(QStringLiteral("created_by"), currentUserId());
        link.insert(QStringLiteral("table_booking_uuid"), booking.uuid);
        link.insert(QStringLiteral("table_uuid"), table);
        link.insert(QStringLiteral("created_at"), time);
        link.insert(QStringLiteral("updated_at"), time);
        links.append(link);
    }
    return links;
}

void BookingTableFlow::saveTableLinks(FlowTransaction& tx, const QJsonArray& links) const
{
    const QList<TableBookingToTable> stored = storedLinks(uuid);
    QSet<QString> storedTables;
    for (const TableBookingToTable& link : stored)
        storedTables.insert(link.table_uuid);
    QSet<QString> kept;
    for (const QJsonValue& element : links) {
        const QJsonObject json = element.toObject();
        const QString table = textParam(json.value(QStringLiteral("table_uuid")));
        if (storedTables.contains(table)) {
            kept.insert(table);
            continue;
        }
        TableBookingToTable link;
        link.fromJson(json);
        write(tx, link);
    }
    const QString time = nowText();
    for (TableBookingToTable link : stored) {
        if (kept.contains(link.table_uuid))
            continue;
        link.deleted_at = time;
        link.updated_at = time;
        write(tx, link);
    }
}

QString BookingTableFlow::formatServerTime(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).addSecs(10800).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
