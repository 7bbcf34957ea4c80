/*
 * Runs the flows that create, change, delete and open table bookings, and checks both the requests
 * sent to the cloud and the rows left in the local database. Creating, changing and deleting call
 * the cloud's orders resource directly and leave the sync table empty, while opening a booking
 * puts its order's changes into the outbox. A booking owns an order, reached through order_uuid,
 * and links to its tables; the cloud is addressed by the order's uuid, not the booking's. A run
 * returns an empty list on success and a title with a reason on failure.
 */
#include "cloudflowsfixture.h"

#include "entities/order.h"
#include "entities/tablebooking.h"
#include "entities/tablebookingtotable.h"
#include "flows/booking/bookingtableflow.h"

using namespace waiterflows;

namespace {

class BookingFlowsTest : public CloudFlowsTest
{
protected:
    void SetUp() override
    {
        CloudFlowsTest::SetUp();
        // Orders carry the status by name: a created or changed booking is expected to leave its
        // order in "wait".
        insertRow("order_status", {{"id", 1}, {"name", "draft"}, {"is_active", 0}});
        insertRow("order_status", {{"id", 2}, {"name", "wait"}, {"is_active", 1}});
        insertRow("order_status", {{"id", 3}, {"name", "new"}, {"is_active", 1}});
    }

    // Only booking_table_flow takes its fields under a "booking" key; the delete and open flows
    // take the uuid at the top level.
    static QJsonObject booking(const QJsonObject& fields)
    {
        return QJsonObject{{"booking", fields}};
    }
    // Order and duplicates are kept: the first test relies on "t2" twice giving two links, and the
    // opening test on the first table staying first. An empty list gives an empty array, a booking
    // without tables.
    static QJsonArray tables(const QStringList& uuids)
    {
        QJsonArray array;
        for (const QString& uuid : uuids)
            array << QJsonObject{{"table_uuid", uuid}};
        return array;
    }
    // Books tables anew and returns the booking's uuid.
    QString book(const QStringList& tableUuids)
    {
        // The guests are sent as text here and as a number in the first test, so both forms pass
        // through the flow. The check is not fatal: after a failed run the helper still returns
        // the newest booking there is, if any.
        EXPECT_EQ(run("booking_table_flow", booking({{"table_uuids", tables(tableUuids)}, {"number_guests", "2"}})),
                  QStringList());
        return scalar("SELECT uuid FROM table_booking ORDER BY rowid DESC LIMIT 1").toString();
    }
    // The delete test reads deleted_at through this after the deletion, so the lookup has to
    // return bookings marked as deleted too.
    TableBooking stored(const QString& uuid) { return logic->tableBooking(uuid).tableBooking().result(); }
    // table_uuid -> link, live and deleted ones.
    QMap<QString, TableBookingToTable> links(const QString& bookingUuid)
    {
        // Keyed by table, so two links to one table collapse into the one read last. Where
        // duplicates matter the rows are counted in the database instead.
        QMap<QString, TableBookingToTable> map;
        QSqlQuery query(store.db());
        query.prepare("SELECT * FROM table_booking_to_table WHERE table_booking_uuid = ?");
        query.addBindValue(bookingUuid);
        query.exec();
        while (query.next()) {
            TableBookingToTable link;
            link.fromQuery(query);
            map.insert(link.table_uuid, link);
        }
        return map;
    }
};

TEST_F(BookingFlowsTest, NewBookingGoesToTheCloudFirst)
{
    EXPECT_EQ(run("booking_table_flow", booking({{"table_uuids", tables({"t1", "t2", "t2"})},
                                                 {"number_guests", 4},
                                                 {"start_at", "2024-05-15T18:00:00.000+00:00"},
                                                 {"end_at", "2024-05-15T20:00:00.000+00:00"},
                                                 {"min_order_amount", 500000},
                                                 {"client_uuid", "cl-1"},
                                                 {"phone_number", "+79990000000"},
                                                 {"name", "Анна"},
                                                 {"comment", "у окна"}})),
              QStringList());
    EXPECT_EQ(resourceRequests(), QStringList({"POST /terminal/v1/orders"}));
    const QJsonObject sent = lastResourceBody();
    EXPECT_FALSE(sent.contains("type_operation"));
    const QJsonObject sentBooking = sent.value("tableBooking").toObject();
    const QJsonArray sentLinks = sentBooking.value("tableBookingToTables").toArray();
    // Duplicate tables are not merged: t1, t2, t2 gives three links, and the two for t2 have uuids
    // of their own.
    ASSERT_EQ(sentLinks.size(), 3);
    EXPECT_NE(sentLinks[1]["uuid"], sentLinks[2]["uuid"]);
    // The cloud gets the time without an offset, while the local row below keeps one, "+00:00".
    EXPECT_EQ(QDateTime::fromString(sent.value("created_at").toString(), "yyyy-MM-dd HH:mm:ss").isValid(), true);

    const QString uuid = sentBooking.value("uuid").toString();
    const TableBooking row = stored(uuid);
    EXPECT_EQ(row.number_guests, 4);
    EXPECT_EQ(row.min_order_amount, 500000);
    EXPECT_EQ(row.created_by, UserId);
    EXPECT_TRUE(row.created_at.endsWith("+00:00"));
    const Order owned = order(row.order_uuid);
    // The local order and the one in the cloud share a uuid, which is what later PATCH and DELETE
    // requests address.
    EXPECT_EQ(owned.uuid, sent.value("uuid").toString());
    EXPECT_EQ(owned.status, "wait");
    EXPECT_EQ(owned.source, "local");
    EXPECT_EQ(owned.source_type, "self");
    EXPECT_EQ(owned.comment, "у окна");
    EXPECT_EQ(owned.client_uuid, "cl-1");
    EXPECT_EQ(owned.number_guests, 4);
    EXPECT_EQ(count("table_booking_to_table", "table_booking_uuid = ?", {uuid}), 3);
    // The cloud already has the booking from the direct request, so nothing may wait in the sync
    // table to be sent again.
    EXPECT_EQ(count("sync"), 0);
    EXPECT_EQ(signalledTables(), QSet<QString>({"order", "table_booking", "table_booking_to_table"}));
    // Server time is three hours ahead of UTC: epoch second 0, midnight UTC, reads 03:00. The
    // expected text is fixed, so the result must not follow the zone of the machine.
    EXPECT_EQ(BookingTableFlow::formatServerTime(0), "1970-01-01 03:00:00");
}

TEST_F(BookingFlowsTest, ChangeKeepsBookedTablesAndMarksDroppedOnes)
{
    const QString uuid = book({"t1", "t2"});
    const QString orderUuid = stored(uuid).order_uuid;
    // Read before the change, so that the uuid and updated_at can show below that the link to t2
    // was left alone and not replaced by a new one.
    const TableBookingToTable kept = links(uuid).value("t2");
    // Moves the order away from "wait", otherwise the check at the end could not tell a status set
    // by the change from one left by the creation.
    exec("UPDATE `order` SET status = 'new' WHERE uuid = ?", {orderUuid});

    EXPECT_EQ(run("booking_table_flow", booking({{"uuid", uuid}, {"table_uuids", tables({"t2", "t3"})}, {"comment", "позже"}})),
              QStringList());
    EXPECT_EQ(resourceRequests().last(), "PATCH /terminal/v1/orders/" + orderUuid);
    const QMap<QString, TableBookingToTable> after = links(uuid);
    // Going from t1, t2 to t2, t3 marks the t1 link as deleted but keeps its row.
    EXPECT_FALSE(after.value("t1").deleted_at.isEmpty());
    EXPECT_EQ(after.value("t2").uuid, kept.uuid);
    EXPECT_EQ(after.value("t2").updated_at, kept.updated_at);
    EXPECT_TRUE(after.value("t2").deleted_at.isEmpty());
    EXPECT_TRUE(after.value("t3").deleted_at.isEmpty());
    const TableBooking row = stored(uuid);
    EXPECT_EQ(row.comment, "позже");
    // The booking was made for 2 guests and the change does not name them, so they become 0: a
    // change replaces the fields, it does not merge them.
    EXPECT_EQ(row.number_guests, 0);
    EXPECT_EQ(order(orderUuid).status, "wait");
    EXPECT_EQ(count("table_booking"), 1);
}

TEST_F(BookingFlowsTest, CloudFailureOrAnUnknownBookingChangesNothing)
{
    // The fault answers one request with status 500. No local rows may exist afterwards, so the
    // flow must write only once the cloud has accepted the booking.
    standin->addFault({{"kind", "status"}, {"status", 500}, {"path", "/v1/orders*"}, {"count", 1}});
    const QStringList failed = run("booking_table_flow", booking({{"table_uuids", tables({"t1"})}}));
    EXPECT_EQ(failed.size(), 2);
    EXPECT_EQ(count("table_booking"), 0);
    EXPECT_EQ(count("order"), 0);
    EXPECT_EQ(count("table_booking_to_table"), 0);

    // An unknown uuid is refused before the cloud is asked, hence the unchanged number of
    // requests.
    const qsizetype requests = resourceRequests().size();
    EXPECT_EQ(run("booking_table_flow", booking({{"uuid", "no-such-booking"}})),
              QStringList({"Не удалось изменить бронирование", "Не найдено бронирование"}));
    EXPECT_EQ(resourceRequests().size(), requests);
}

TEST_F(BookingFlowsTest, DeleteCancelsInTheCloudThenLocally)
{
    const QString loose = book({"t1", "t2"});
    const QString seated = book({"t3"});
    const QString seatedOrder = stored(seated).order_uuid;
    // An order with a shift is one already taken into work. Deleting its booking must leave that
    // order alive, while the order without a shift is deleted along with its booking.
    exec("UPDATE `order` SET shift_uuid = ? WHERE uuid = ?", {general.uuid, seatedOrder});

    for (const QString& uuid : {loose, seated}) {
        EXPECT_EQ(run("delete_booking_table_flow", {{"uuid", uuid}}), QStringList());
        EXPECT_EQ(resourceRequests().last(), "DELETE /terminal/v1/orders/" + stored(uuid).order_uuid);
        EXPECT_FALSE(stored(uuid).deleted_at.isEmpty());
        for (const TableBookingToTable& link : links(uuid))
            EXPECT_FALSE(link.deleted_at.isEmpty());
    }
    EXPECT_NE(order(stored(loose).order_uuid).deleted_at, 0);
    EXPECT_EQ(order(seatedOrder).deleted_at, 0);
    EXPECT_EQ(count("sync"), 0);

    // Takes the order away from a booking that is already deleted. The second run below still
    // finds the booking and stops at the missing order, which is why its reason differs from that
    // for an unknown uuid.
    exec("DELETE FROM `order` WHERE uuid = ?", {seatedOrder});
    const qsizetype requests = resourceRequests().size();
    EXPECT_EQ(run("delete_booking_table_flow", {{"uuid", "no-such-booking"}}),
              QStringList({"Не удалось удалить бронирование", "Не найдено бронирование"}));
    EXPECT_EQ(run("delete_booking_table_flow", {{"uuid", seated}}),
              QStringList({"Не удалось удалить бронирование", "Не найден заказ"}));
    EXPECT_EQ(resourceRequests().size(), requests);
}

TEST_F(BookingFlowsTest, GuestsArriveAtTheFirstTable)
{
    const QString withTables = book({"t5", "t6"});
    const QString without = book({});
    for (const QString& uuid : {withTables, without}) {
        const QString orderUuid = stored(uuid).order_uuid;
        // A marker value: the booking without tables must leave the order's table as it was, while
        // the other one overwrites it with t5, the first of its tables.
        exec("UPDATE `order` SET table_uuid = 'kept' WHERE uuid = ?", {orderUuid});
        EXPECT_EQ(run("open_order_booking_flow", {{"uuid", uuid}}), QStringList());
        const Order opened = order(orderUuid);
        EXPECT_EQ(opened.shift_uuid, general.uuid);
        EXPECT_FALSE(opened.number.isEmpty());
        const bool hasTables = uuid == withTables;
        EXPECT_EQ(opened.table_uuid, hasTables ? "t5" : "kept");
        // The outbox entry holds just the fields that opening sets, so table_uuid is absent when
        // the booking has no tables.
        EXPECT_EQ(keysOf(outbox("order", orderUuid).value(0)),
                  hasTables ? keys({"shift_uuid", "number", "table_uuid"}) : keys({"shift_uuid", "number"}));
    }
    // Each opened order gets a number of its own.
    EXPECT_NE(order(stored(withTables).order_uuid).number, order(stored(without).order_uuid).number);
    // Here an unknown booking is reported as a missing order, unlike in the delete flow.
    EXPECT_EQ(run("open_order_booking_flow", {{"uuid", "no-such-booking"}}),
              QStringList({"Не удалось подтвердить бронирование", "Не найден заказ"}));
}

} // namespace
