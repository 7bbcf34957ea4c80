#include "logcapture.h"
#include "qtprinters.h"
#include "recordtables.h"
#include "tempstore.h"

#include "entities/chzlog.h"
#include "entities/keg.h"
#include "entities/menu.h"
#include "entities/order.h"
#include "entities/receipt.h"
#include "entities/receiptitem.h"
#include "entities/receiptitemstatusat.h"
#include "entities/shift.h"
#include "entities/tablebooking.h"
#include "entities/tap.h"
#include "entities/user.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QSqlQuery>
#include <QVariant>

#include <functional>

namespace {

// The cashier's name every fiscal document carries: one space between the
// parts a user has, none for the parts missing.
TEST(UserFiscalName, ThePartsAUserHasInOrderWithOneSpaceBetween)
{
    const struct
    {
        const char* last;
        const char* first;
        const char* patronymic;
        const char* expected;
    } cases[] = {
        {"Иванова", "Анна", "Сергеевна", "Иванова Анна Сергеевна"},
        {"Иванова", "Анна", "", "Иванова Анна"},
        {"Иванова", "", "Сергеевна", "Иванова Сергеевна"},
        {"", "Анна", "", "Анна"},
        {" Иванова ", " Анна", "", "Иванова Анна"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        User user;
        user.lastname = QString::fromUtf8(c.last);
        user.firstname = QString::fromUtf8(c.first);
        user.patronymic = QString::fromUtf8(c.patronymic);
        EXPECT_EQ(user.fiscalName(), QString::fromUtf8(c.expected)) << c.last << "|" << c.first << "|" << c.patronymic;
    }
}

QStringList keys(const QJsonObject& json)
{
    QStringList names = json.keys();
    names.sort();
    return names;
}

Order filledOrder()
{
    Order order;
    order.uuid = QStringLiteral("o1");
    order.comment = QStringLiteral("keep");
    order.number_guests = 4;
    order.is_paid = true;
    order.created_at = 100;
    order.updated_at = 200;
    return order;
}

} // namespace

TEST(RecordRules, NullRulesInJson)
{
    Order order;
    order.uuid = QStringLiteral("u1");
    const QJsonObject json = order.toJson();
    EXPECT_EQ(json.size(), 24);
    for (const char* key : {"id", "closed_at", "created_by", "number_guests", "comment", "status", "source"})
        EXPECT_TRUE(json.value(QLatin1String(key)).isNull()) << key;
    EXPECT_EQ(json.value("is_paid"), QJsonValue(false));
    EXPECT_EQ(json.value("uuid"), QJsonValue("u1"));
    EXPECT_EQ(json.value("created_at"), QJsonValue(0));

    // Time stamps repeated as properties are numbers in JSON, never null.
    const QJsonObject shift = Shift().toJson();
    EXPECT_EQ(shift.value("created_at"), QJsonValue(0));
    EXPECT_TRUE(shift.value("closed_at").isNull());
    EXPECT_EQ(shift.value("number"), QJsonValue(0));

    const QJsonObject status = ReceiptItemStatusAt().toJson();
    EXPECT_TRUE(status.value("ready_at").isNull());
    EXPECT_EQ(status.value("preparing_at"), QJsonValue(0));

    const QJsonObject menu = Menu().toJson();
    EXPECT_EQ(menu.size(), 42);
    EXPECT_EQ(menu.value("max_discount_percent"), QJsonValue(100.0));
    EXPECT_EQ(menu.value("price"), QJsonValue(0));
    EXPECT_TRUE(menu.value("min_price").isNull());

    const QJsonObject booking = TableBooking().toJson();
    EXPECT_EQ(booking.value("uuid"), QJsonValue(""));
    EXPECT_EQ(booking.value("created_at"), QJsonValue(""));
    EXPECT_TRUE(booking.value("number_guests").isNull());
}

TEST(RecordRules, BoundValuesAreValuesNotSqlText)
{
    Order order;
    order.comment = QStringLiteral("O'Brien");
    const QVariantList values = order.sqlValues();
    const int comment = order.columns().indexOf(QStringLiteral("comment"));
    EXPECT_EQ(values.at(comment), QVariant(QStringLiteral("O'Brien")));
    EXPECT_TRUE(values.at(order.columns().indexOf(QStringLiteral("id"))).isNull());
    // An empty uuid is bound as an empty text, not NULL.
    const QVariant uuid = values.at(order.columns().indexOf(QStringLiteral("uuid")));
    EXPECT_FALSE(uuid.isNull());
    EXPECT_EQ(uuid.toString(), QString());
    EXPECT_EQ(SyncEntity::sqlValue(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    EXPECT_EQ(SyncEntity::sqlValue(qint64(-12)), QStringLiteral("-12"));
    EXPECT_EQ(SyncEntity::sqlValue(qint64(0)), QStringLiteral("NULL"));
    EXPECT_EQ(SyncEntity::sqlValue(QString()), QStringLiteral("NULL"));
    EXPECT_TRUE(SyncEntity::jsonValue(qint64(0)).isNull());
    EXPECT_TRUE(SyncEntity::jsonValue(QString()).isNull());
}

TEST(RecordRules, ChangedFieldsCarryExactlyTheMarkedKeys)
{
    struct Case
    {
        const char* name;
        std::function<QJsonObject()> changes;
        QStringList expected;
    };
    const QStringList base = {QStringLiteral("created_at"), QStringLiteral("updated_at"), QStringLiteral("uuid")};
    const QList<Case> cases = {
        {"nothing marked", [] { return filledOrder().changesToJson(); }, base},
        {"status", [] {
             Order o = filledOrder();
             o.markChanged("status");
             o.markChanged("status");
             return o.changesToJson();
         }, QStringList{"created_at", "status", "updated_at", "uuid"}},
        {"base names mark nothing", [] {
             Order o = filledOrder();
             o.markChanged("updated_at");
             o.markChanged(QStringLiteral("uuid"));
             return o.changesToJson();
         }, base},
        {"keg used_quantity", [] {
             Keg keg;
             keg.markChanged("used_quantity");
             return keg.changesToJson();
         }, QStringList{"created_at", "updated_at", "used_quantity", "uuid"}},
        {"booking name and comment", [] {
             TableBooking booking;
             booking.markChanged("name");
             booking.markChanged("comment");
             return booking.changesToJson();
         }, QStringList{"comment", "created_at", "name", "updated_at", "uuid"}},
        {"shift time stamps as properties", [] {
             Shift shift;
             shift.markChanged("created_at");
             shift.markChanged("closed_at");
             return shift.changesToJson();
         }, QStringList{"closed_at", "created_at", "updated_at", "uuid"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keys(c.changes()), c.expected) << c.name;

    Order order = filledOrder();
    order.number_guests = 0;
    order.is_paid = false;
    order.markChanged("number_guests");
    order.markChanged("is_paid");
    const QJsonObject patch = order.changesToJson();
    EXPECT_TRUE(patch.value("number_guests").isNull());
    EXPECT_EQ(patch.value("is_paid"), QJsonValue(false));
    EXPECT_EQ(patch.value("created_at"), QJsonValue(100));

    // Copies carry the marks; reading does not clear or set them.
    Order copy = order;
    EXPECT_EQ(copy.changesToJson(), patch);
    copy.fromJson(recordJson(R"({"status":"closed"})"));
    EXPECT_EQ(copy.changeMask, order.changeMask);
}

TEST(RecordRules, IntegersKeepTheirFullWidthInChangedFields)
{
    ReceiptItemStatusAt status;
    status.uuid = QStringLiteral("s");
    status.preparing_at = 5000000000LL;
    status.ready_at = 5000000001LL;
    status.markChanged("preparing_at");
    status.markChanged("ready_at");
    const QJsonObject patch = status.changesToJson();
    EXPECT_EQ(patch.value("preparing_at").toInteger(), 5000000000LL);
    EXPECT_EQ(patch.value("ready_at").toInteger(), 5000000001LL);
    EXPECT_EQ(status.toJson().value("ready_at").toInteger(), 5000000001LL);
}

TEST(RecordRules, AnUnknownMarkNameSetsNoBitAndIsLogged)
{
    LogCapture log;
    Order order = filledOrder();
    order.markChanged("no_such_property");
    order.markChanged(QString());
    EXPECT_EQ(order.changeMask, 0u);
    EXPECT_EQ(keys(order.changesToJson()).size(), 3);
    EXPECT_EQ(log.matching(QStringLiteral("no_such_property")).size(), 1);
    EXPECT_EQ(log.lines().first().level, 2);
    log.clear();
    order.markChanged("updated_at");
    EXPECT_TRUE(log.lines().isEmpty());
}

// Every value is converted on its own: a value of another JSON type that
// still says what it means ("12" for 12) is taken, one that cannot be
// converted takes its field's empty value with one log line naming the
// table, the uuid and the key, and the rest of the record is applied.
TEST(RecordRules, BadlyTypedValuesConvertOneByOne)
{
    struct Case
    {
        const char* json;
        const char* field;   // the field read back (through toJson)
        QJsonValue expected; // its JSON form afterwards
        bool converted;      // no log line
    };
    const QList<Case> cases = {
        {R"({"id":"7"})", "id", 7, true},
        {R"({"id":" 7 "})", "id", 7, true},
        {R"({"id":12.5})", "id", 13, true},     // half up
        {R"({"id":"12.5"})", "id", 13, true},
        {R"({"id":true})", "id", 1, true},
        {R"({"id":3000000000})", "id", QJsonValue(), false}, // out of range: empty (NULL)
        {R"({"id":"seven"})", "id", QJsonValue(), false},
        {R"({"id":""})", "id", QJsonValue(), true},           // an empty text reads as NULL
        {R"({"comment":5})", "comment", "5", true},
        {R"({"comment":1.5})", "comment", "1.5", true},
        {R"({"comment":true})", "comment", "true", true},
        {R"({"comment":{"a":1}})", "comment", QJsonValue(), false},
        {R"({"comment":[1]})", "comment", QJsonValue(), false},
        {R"({"is_paid":"true"})", "is_paid", true, true},
        {R"({"is_paid":"0"})", "is_paid", false, true},
        {R"({"is_paid":2})", "is_paid", true, true},
        {R"({"is_paid":"yes"})", "is_paid", false, false},
        {R"({"closed_at":"1700000000"})", "closed_at", 1700000000, true},
        {R"({"closed_at":"2024-01-01T10:00:00"})", "closed_at", QJsonValue(), false},
        {R"({"closed_at":[1]})", "closed_at", QJsonValue(), false},
        {R"({"created_at":"1700000000"})", "created_at", 1700000000, true},
        {R"({"created_at":"yesterday"})", "created_at", 0, false},
        {R"({"updated_at":1.25})", "updated_at", 1, true},
        {R"({"uuid":12})", "uuid", "12", true},
    };
    for (const Case& c : cases) {
        LogCapture log;
        Order order = filledOrder();
        QJsonObject json = recordJson(c.json);
        json.insert(QStringLiteral("status"), QStringLiteral("cooking")); // a good value beside the bad one
        EXPECT_EQ(order.fromJson(json), c.converted) << c.json;
        EXPECT_EQ(order.toJson().value(QLatin1String(c.field)), c.expected) << c.json;
        EXPECT_EQ(order.status, QStringLiteral("cooking")) << c.json;
        if (std::string(c.field) != "comment") {
            EXPECT_EQ(order.comment, QStringLiteral("keep")) << c.json;
        }
        const QStringList lines = log.matching(QStringLiteral("op=from-json status=error"));
        if (c.converted) {
            EXPECT_TRUE(lines.isEmpty()) << c.json;
        } else {
            ASSERT_EQ(lines.size(), 1) << c.json;
            EXPECT_TRUE(lines.first().contains(QStringLiteral("table=\"order\""))) << lines.first().toStdString();
            EXPECT_TRUE(lines.first().contains(QStringLiteral("uuid=\"%1\"").arg(order.uuid)))
                << lines.first().toStdString();
            EXPECT_TRUE(lines.first().contains(QStringLiteral("key=\"%1\"").arg(QLatin1String(c.field))))
                << lines.first().toStdString();
        }
    }

    // A fresh record read from a row with one bad value is still the record of its uuid.
    Order fresh;
    EXPECT_FALSE(fresh.fromJson(recordJson(R"({"uuid":"u9","number_guests":"many","comment":"hot"})")));
    EXPECT_TRUE(fresh.isValid());
    EXPECT_EQ(fresh.number_guests, 0);
    EXPECT_EQ(fresh.comment, QStringLiteral("hot"));

    // Text time stamps of the booking records take a number's digits.
    TableBooking booking;
    EXPECT_TRUE(booking.fromJson(recordJson(R"({"uuid":"b1","created_at":5})")));
    EXPECT_TRUE(booking.isValid());
    EXPECT_EQ(booking.created_at, QStringLiteral("5"));

    // The hand-written records read the same way.
    LogCapture log;
    ChzLog chz;
    chz.req_id = QStringLiteral("r1");
    EXPECT_TRUE(chz.fromJson(recordJson(R"({"req_id":"r2","is_sync":"true"})")));
    EXPECT_EQ(chz.req_id, QStringLiteral("r2"));
    EXPECT_TRUE(chz.is_sync);
    EXPECT_FALSE(chz.fromJson(recordJson(R"({"req_id":"r3","is_sync":"maybe"})")));
    EXPECT_EQ(chz.req_id, QStringLiteral("r3"));
    EXPECT_FALSE(chz.is_sync);

    Tap tap;
    tap.id = QStringLiteral("t1");
    EXPECT_TRUE(tap.fromJson(recordJson(R"({"id":7,"created_by":1.5})")));
    EXPECT_EQ(tap.id, QStringLiteral("7"));
    EXPECT_EQ(tap.created_by, 2);
    EXPECT_FALSE(tap.fromJson(recordJson(R"({"id":"t2","name":{"x":1}})")));
    EXPECT_EQ(tap.id, QStringLiteral("t2"));
    EXPECT_TRUE(tap.name.isEmpty());
    EXPECT_EQ(log.matching(QStringLiteral("op=from-json status=error")).size(), 2);
}

TEST(RecordRules, JsonReadingAcceptsTheForms)
{
    Order order = filledOrder();
    // Absent keys keep their fields (the merge path); null gives the empty value.
    ASSERT_TRUE(order.fromJson(recordJson(R"({"uuid":"o2","number_guests":null,"is_paid":0,"created_at":1700000000.0})")));
    EXPECT_EQ(order.uuid, QStringLiteral("o2"));
    EXPECT_EQ(order.comment, QStringLiteral("keep"));
    EXPECT_EQ(order.number_guests, 0);
    EXPECT_FALSE(order.is_paid);
    EXPECT_EQ(order.created_at, 1700000000);
    EXPECT_EQ(order.updated_at, 200);

    // Time stamps declared as properties are one field with the base.
    Receipt receipt;
    ASSERT_TRUE(receipt.fromJson(recordJson(R"({"created_at":1700000000,"updated_at":null})")));
    EXPECT_EQ(receipt.created_at, 1700000000);
    EXPECT_EQ(receipt.toJson().value("created_at"), QJsonValue(1700000000));

    // Hand-written records set every field, present or not.
    ChzLog chz;
    chz.req_id = QStringLiteral("r1");
    chz.is_sync = true;
    ASSERT_TRUE(chz.fromJson(QJsonObject()));
    EXPECT_TRUE(chz.req_id.isEmpty());
    EXPECT_FALSE(chz.is_sync);
    Tap tap;
    tap.id = QStringLiteral("t1");
    tap.created_at = 5;
    ASSERT_TRUE(tap.fromJson(recordJson(R"({"name":"Left"})")));
    EXPECT_TRUE(tap.id.isEmpty());
    EXPECT_EQ(tap.created_at, 0);
    EXPECT_EQ(tap.toJson().value("id"), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(tap.sqlTuple(), QStringLiteral("(NULL, 'Left', 0, 0, 0, NULL)"));
}

TEST(RecordRules, RowReadingKeepsFieldsOfAbsentColumns)
{
    TempStore store;
    createRecordTable(store, Order::staticTableName);
    store.exec(QStringLiteral("INSERT INTO `order` (uuid, status, number_guests, created_at) VALUES ('o1', 'new', NULL, 7)"));
    QSqlQuery query(store.db());
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT uuid, status, number_guests, created_at FROM `order`")));
    ASSERT_TRUE(query.next());
    Order order = filledOrder();
    order.markChanged("comment");
    order.fromQuery(query);
    EXPECT_EQ(order.comment, QStringLiteral("keep"));
    EXPECT_EQ(order.status, QStringLiteral("new"));
    EXPECT_EQ(order.number_guests, 0);
    EXPECT_EQ(order.created_at, 7);
    EXPECT_EQ(order.updated_at, 200);
    EXPECT_TRUE(order.isChanged("comment"));
}

TEST(RecordRules, DeepEqualIgnoresUpdateTimeAndMarks)
{
    struct Case
    {
        const char* name;
        std::function<void(Order&)> change;
        bool equal;
    };
    const QList<Case> cases = {
        {"updated_at", [](Order& o) { o.updated_at = 999; }, true},
        {"marks", [](Order& o) { o.markChanged("comment"); }, true},
        {"created_at", [](Order& o) { o.created_at = 1; }, false},
        {"flag", [](Order& o) { o.is_closed = true; }, false},
        {"comment", [](Order& o) { o.comment = QStringLiteral("other"); }, false},
        {"uuid", [](Order& o) { o.uuid = QStringLiteral("o9"); }, false},
    };
    for (const Case& c : cases) {
        Order changed = filledOrder();
        c.change(changed);
        EXPECT_EQ(filledOrder().deepEqual(changed), c.equal) << c.name;
    }
    ReceiptItem a, b;
    a.quantity = 1.5;
    b.quantity = 1.5;
    b.updated_at = 5;
    EXPECT_TRUE(a.deepEqual(b));
    b.quantity = 1.25;
    EXPECT_FALSE(a.deepEqual(b));
}

TEST(RecordRules, ShiftIsOpenBetweenCreationAndClosing)
{
    const QList<std::tuple<qint64, qint64, bool>> cases = {{0, 0, false}, {10, 0, true}, {10, 20, false}, {0, 20, false}};
    for (const auto& [created, closed, open] : cases) {
        Shift shift;
        shift.created_at = created;
        shift.closed_at = closed;
        EXPECT_EQ(shift.isOpen(), open) << created << " " << closed;
    }
}

TEST(RecordRules, RecordsTravelInVariants)
{
    Shift shift;
    shift.uuid = QStringLiteral("s1");
    shift.type = Shift::GENERAL_TYPE;
    shift.markChanged("type");
    const QVariant variant = QVariant::fromValue(QList<Shift>{shift});
    const QList<Shift> back = variant.value<QList<Shift>>();
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back.first().type, Shift::GENERAL_TYPE);
    EXPECT_TRUE(back.first().isChanged("type"));
    for (const char* name : {"Order", "Shift", "User", "ReceiptItem", "ReceiptItemStatusAt", "Menu", "ChzLog", "Tap",
                             "TableBooking", "Sync"})
        EXPECT_TRUE(QMetaType::fromName(name).isValid()) << name;
}

TEST(RecordRules, ReadyTimeIsFoundAgainByTheItem)
{
    TempStore store;
    createRecordTable(store, ReceiptItemStatusAt::staticTableName);
    const auto insert = [&](const ReceiptItemStatusAt& row) {
        QStringList marks(row.columns().size(), QStringLiteral("?"));
        store.exec(QStringLiteral("INSERT INTO receipt_item_status_at (%1) VALUES (%2)")
                       .arg(row.columns().join(QStringLiteral(", ")), marks.join(QLatin1Char(','))),
                   row.sqlValues());
    };
    ReceiptItem item;
    item.uuid = QStringLiteral("item-1");
    item.created_by = 7;

    const ReceiptItemStatusAt preparing = ReceiptItemStatusAt::startPreparing(item, 1000);
    EXPECT_TRUE(preparing.isValid());
    EXPECT_NE(preparing.uuid, item.uuid);
    EXPECT_EQ(keys(preparing.changesToJson()),
              (QStringList{"created_at", "created_by", "preparing_at", "receipt_item_uuid", "updated_at", "uuid"}));
    insert(preparing);
    ReceiptItem other;
    other.uuid = QStringLiteral("item-2");
    insert(ReceiptItemStatusAt::startPreparing(other, 1001));

    QSqlQuery query(store.db());
    ASSERT_TRUE(query.prepare(ReceiptItemStatusAt::selectByItemSql));
    query.addBindValue(item.uuid);
    ASSERT_TRUE(query.exec());
    ASSERT_TRUE(query.next());
    ReceiptItemStatusAt found;
    found.fromQuery(query);
    ASSERT_EQ(found.uuid, preparing.uuid);
    EXPECT_EQ(found.preparing_at, 1000);
    EXPECT_EQ(found.created_by, 7);

    found.markReady(1060);
    EXPECT_EQ(keys(found.changesToJson()), (QStringList{"created_at", "ready_at", "updated_at", "uuid"}));
    insert(found);
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT COUNT(*) FROM receipt_item_status_at")).toInt(), 2);
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT ready_at FROM receipt_item_status_at WHERE receipt_item_uuid = ?"),
                           {item.uuid})
                  .toLongLong(),
              1060);
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT preparing_at FROM receipt_item_status_at WHERE receipt_item_uuid = ?"),
                           {item.uuid})
                  .toLongLong(),
              1000);
}
