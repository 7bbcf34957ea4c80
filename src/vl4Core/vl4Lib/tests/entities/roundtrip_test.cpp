/*
 * Sends records through their conversions and back: from JSON to fields, to bound SQL values, into
 * a SQLite row, and out to fields and JSON again. The roundTrip template does this for one record
 * class, using the tables of recordtables.h, and also compares the logged SQL literals with an
 * expected tuple. The other tests cover texts with quotes, numbers beyond 32 bits, and the JSON
 * text of marked changes. That text is produced straight from the fields and must match, byte for
 * byte, what the changes' JSON object gives.
 */
#include "recordtables.h"
#include "tempstore.h"

#include "entities/chzlog.h"
#include "entities/client.h"
#include "entities/keg.h"
#include "entities/kegaction.h"
#include "entities/kkttask.h"
#include "entities/menu.h"
#include "entities/order.h"
#include "entities/receipt.h"
#include "entities/receiptfiscal.h"
#include "entities/receiptitem.h"
#include "entities/receiptitemrecipechange.h"
#include "entities/receiptitemstatusat.h"
#include "entities/receiptpayment.h"
#include "entities/shift.h"
#include "entities/shiftamount.h"
#include "entities/shifttransaction.h"
#include "entities/tablebooking.h"
#include "entities/tablebookingtotable.h"
#include "entities/tap.h"
#include "utils/jsonwriter.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QSet>
#include <QSqlQuery>

namespace {

// Compact text makes two objects comparable as strings, so a failure prints the full JSON of both
// sides.
std::string str(const QJsonObject& json)
{
    return QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString();
}

// JSON -> record -> bound values -> stored row -> record -> JSON, and the
// literals of the bound values as the store's writers would log them.
template <class T>
void roundTrip(const TempStore& store, const char* input, const QString& expectedTuple)
{
    // Adds the table and the input to the failures below, which would otherwise point at the same
    // template lines for any class.
    SCOPED_TRACE(T::staticTableName.toStdString() + " " + input);
    const QJsonObject json = recordJson(input);
    T record;
    // A failed ASSERT leaves only this function, so the calls for the remaining classes still run.
    ASSERT_TRUE(record.fromJson(json));
    EXPECT_EQ(record.tableName(), T::staticTableName);
    // The literals stand in the order of the record's own columns, which is not that of the table:
    // an Order has its uuid third from the end, while the table has it second.
    EXPECT_EQ(record.sqlTuple().toStdString(), expectedTuple.toStdString());

    const QStringList columns = record.columns();
    const QVariantList values = record.sqlValues();
    // Must hold before the insert, where a value is bound to the mark at the same position.
    ASSERT_EQ(values.size(), columns.size());
    EXPECT_EQ(QSet<QString>(columns.begin(), columns.end()).size(), columns.size()) << "a column named twice";

    // The JSON written back carries every key the input gave, unchanged.
    const QJsonObject written = record.toJson();
    // A key dropped from the output gives an undefined value, which differs from null, so inputs
    // such as "discount_id":null also prove that the key is written. Keys that the input lacks are
    // not checked here.
    for (auto it = json.begin(); it != json.end(); ++it)
        EXPECT_EQ(written.value(it.key()), it.value()) << it.key().toStdString();

    // The outbox text written straight from the fields is the compact text of
    // the changes' object, for some fields marked and for all of them.
    if constexpr (requires { record.changesToCompactJson(); }) {
        // Works on a copy, so the marks set here do not touch the record compared with the stored
        // row later. Classes without changesToCompactJson skip this block at compile time.
        T changed = record;
        EXPECT_EQ(changed.changesToCompactJson(), JsonWriter::compact(changed.changesToJson()));
        // Marks every second column, for 24 columns the 12 at positions 0, 2 and so on to 22,
        // which leaves gaps between the keys written.
        for (qsizetype i = 0; i < columns.size(); i += 2)
            changed.markChanged(columns.at(i));
        EXPECT_EQ(changed.changesToCompactJson(), JsonWriter::compact(changed.changesToJson()));
        for (const QString& column : columns)
            changed.markChanged(column);
        EXPECT_EQ(changed.changesToCompactJson(), JsonWriter::compact(changed.changesToJson()));
    }

    // Each class is passed through once per store, because creating its table a second time would
    // fail.
    createRecordTable(store, T::staticTableName);
    QStringList quotedColumns, marks;
    for (const QString& column : columns) {
        // Quoted for the same reason as table names: a column name can be an SQL keyword.
        quotedColumns << QLatin1Char('`') + column + QLatin1Char('`');
        marks << QStringLiteral("?");
    }
    // The columns are named in the record's order, so the different order in the table does no
    // harm. Only names and marks enter the SQL text; the values are bound.
    store.exec(QStringLiteral("INSERT INTO `%1` (%2) VALUES (%3)")
                   .arg(T::staticTableName, quotedColumns.join(QStringLiteral(", ")), marks.join(QLatin1Char(','))),
               values);

    QSqlQuery query(store.db());
    // The new table holds just the row inserted above, so no condition or order is needed.
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT * FROM `%1`").arg(T::staticTableName)));
    ASSERT_TRUE(query.next());
    T stored;
    stored.fromQuery(query);
    EXPECT_EQ(str(stored.toJson()), str(written));
    // SQLite may hand back another type than was bound, but these values are rebuilt from the
    // typed fields and so must equal the first list exactly.
    EXPECT_EQ(stored.sqlValues(), values);
    EXPECT_EQ(stored.isValid(), record.isValid());
    // The comparison before it would also pass with two invalid records; this one requires the
    // input to describe a valid one.
    EXPECT_TRUE(stored.isValid());
}

} // namespace

TEST(RecordRoundTrip, EveryRecordClassThroughTheStore)
{
    TempStore store;
    // With only a uuid given, unset nullable fields become NULL, while the flags and the two times
    // at the end become 0.
    roundTrip<Order>(store, R"({"uuid":"u1"})",
                     "(NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,0,0,0,0,0,NULL,NULL,NULL,'u1',0,0)");
    roundTrip<Receipt>(store,
                       R"({"uuid":"r1","shift_uuid":"s1","order_uuid":"o1","type":"full","total_amount":0,
                           "discount_id":null,"created_at":1700000000,"updated_at":1700000005})",
                       "(NULL,NULL,NULL,'s1','o1',0,0,0,0,0,NULL,'full',0,0,0,0,NULL,1700000000,NULL,1700000005,NULL,"
                       "'r1')");
    // The percent 12.5 goes into an INTEGER column; SQLite keeps it as a real because converting
    // it would lose the fraction. The quote in the markcode is doubled in the literal only, and
    // true becomes 1.
    roundTrip<ReceiptItem>(store,
                           R"({"uuid":"i1","receipt_uuid":"r1","menu_id":5,"price":15000,"quantity":1.5,
                               "discount_base_percent":12.5,"in_work":true,"status":"pending","markcode":"01'x",
                               "created_by":3,"deleted_at":null,"created_at":1700000000,"updated_at":1700000001})",
                           "(NULL,'r1',5,NULL,0,15000,NULL,0,0,1.5,0,0,0,3,0,12.5,1,0,NULL,0,'pending',NULL,'01''x',"
                           "NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,0,NULL,'i1',1700000000,"
                           "1700000001)");
    roundTrip<ReceiptItemRecipeChange>(store,
                                       R"({"uuid":"rc1","receipt_item_uuid":"i1","price":500,"quantity":2.5,
                                           "step_quantity":0.5,"is_removed":false,"created_at":0,"updated_at":0})",
                                       "(NULL,'i1',0,500,0,0,NULL,0,0.5,2.5,0,NULL,NULL,0,0,NULL,'rc1')");
    // A given 0 and a null stay apart: preparing_at is written as 0 and ready_at as NULL, and both
    // must survive the store.
    roundTrip<ReceiptItemStatusAt>(store,
                                   R"({"uuid":"st1","receipt_item_uuid":"i1","preparing_at":0,"ready_at":null,
                                       "created_by":7,"created_at":0,"updated_at":0})",
                                   "(NULL,'i1',0,NULL,7,NULL,'st1',0,0)");
    roundTrip<ReceiptFiscal>(store, R"({"uuid":"f1","receipt_uuid":"r1","type":"buyReturn","kkt_doc_number":0})",
                             "(NULL,'r1',NULL,'buyReturn',0,NULL,0,0,0,'f1',0,0)");
    roundTrip<ReceiptPayment>(store,
                              R"({"uuid":"p1","payment_type_id":2,"receipt_uuid":"r1","slip_text":"it's",
                                  "system_uuid":null,"amount":100})",
                              "(NULL,2,'r1',NULL,'it''s',100,NULL,NULL,'p1',0,0)");
    // created_at 0 is stored as 0 in the NOT NULL column, never as NULL.
    roundTrip<Shift>(store, R"({"uuid":"s1","type":"general","created_at":0,"closed_at":null,"number":0})",
                     "(NULL,NULL,'general',NULL,NULL,0,0,0,0,0,NULL,0,0,NULL,'s1')");
    roundTrip<ShiftAmount>(store,
                           R"({"uuid":"a1","shift_uuid":"s1","type":"created","amount":0,"legal_entity_id":3})",
                           "(NULL,'s1',3,'created',0,NULL,'a1',0,0)");
    roundTrip<ShiftTransaction>(store,
                                R"({"uuid":"x1","shift_uuid":"s1","type":"expense","amount":250,"processed_at":0,
                                    "comment":null})",
                                "(NULL,'s1','expense',NULL,0,250,NULL,0,0,0,0,NULL,'x1',0,0)");
    // The texts the table requires are never NULL.
    roundTrip<KktTask>(store, R"({"uuid":"k1","error_code":null,"is_completed":false})",
                       "('k1','','','','',NULL,NULL,NULL,0,NULL,NULL,0,0)");
    roundTrip<Keg>(store, R"({"uuid":"g1","menu_id":0,"quantity":0,"id":null,"produced_at":null})",
                   "(NULL,0,0,0,0,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,0,NULL,'g1',0,0)");
    roundTrip<KegAction>(store, R"({"uuid":"ka1","keg_uuid":"g1","type":"sale","quantity":0.5})",
                         "(NULL,'g1','sale',0.5,NULL,NULL,0,NULL,'ka1',0,0)");
    // Three limits of 100 appear in the tuple though the input gives one, so the other two are
    // defaults of the record. The price 0 stays 0 while the null min_price becomes NULL.
    roundTrip<Menu>(store,
                    R"({"uuid":"m1","name":"Tea","price":0,"min_price":null,"max_discount_percent":100,
                        "created_at":0,"updated_at":0})",
                    "(NULL,NULL,NULL,'Tea',NULL,NULL,0,NULL,0,0,0,0,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,0,0,0,0,"
                    "NULL,NULL,NULL,NULL,0,0,0,NULL,NULL,0,NULL,NULL,NULL,NULL,100,100,100,'m1')");
    roundTrip<Client>(store,
                      R"({"uuid":"c1","firstname":"Anna","is_male":false,"created_at":100,"updated_at":100,
                          "id":null,"bonus_balance":0,"is_active":true,"total_spent":0,"discount_id":null})",
                      "(NULL,'Anna',NULL,NULL,NULL,NULL,0,0,NULL,NULL,NULL,1,NULL,0,NULL,'c1',100,100)");
    // The times are texts here. Empty ones are written as '' because their columns are NOT NULL,
    // whereas other unset texts become NULL.
    roundTrip<TableBooking>(store,
                            R"({"uuid":"u1","number_guests":2,"order_uuid":null,"created_at":"","updated_at":""})",
                            "('u1',NULL,2,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,'','')");
    roundTrip<TableBookingToTable>(store,
                                   R"({"uuid":"l1","table_booking_uuid":"u1","table_uuid":"t1",
                                       "created_at":"2024-01-02T10:00:00.000+00:00",
                                       "updated_at":"2024-01-02T10:00:00.000+00:00"})",
                                   "('l1','u1','t1',NULL,NULL,'2024-01-02T10:00:00.000+00:00',"
                                   "'2024-01-02T10:00:00.000+00:00')");
    // The empty inst and version are stored as NULL but must read back as empty strings, as the
    // JSON is compared again after the store. The code column is NOT NULL, so its empty text stays
    // ''.
    roundTrip<ChzLog>(store,
                      R"({"req_id":"r1","req_timestamp":"1700000000","code":"","inst":"","version":"",
                          "is_sync":false})",
                      "('r1', '1700000000', '', NULL, NULL, 0)");
    // The id is a text in an INTEGER column; SQLite leaves 't1' as it is because it is no number.
    // The 0 of created_at becomes the text '0' in its TEXT column and must return as a number.
    roundTrip<Tap>(store,
                   R"({"id":"t1","name":"O'Brien","created_by":0,"created_at":0,"updated_at":0,"deleted_at":null})",
                   "('t1', 'O''Brien', 0, 0, 0, NULL)");
}

TEST(RecordRoundTrip, QuotesAndLargeValuesComeBackUnchanged)
{
    TempStore store;
    createRecordTable(store, Order::staticTableName);
    Order order;
    order.uuid = QStringLiteral("o'1");
    // The quote followed by a semicolon and a comment mark would end the literal early if it were
    // pasted in without doubling.
    order.comment = QStringLiteral("O'Brien's \"table\"; DROP TABLE `order`; --");
    // Above 2147483647, the limit of a signed 32-bit number, so narrowing anywhere on the way
    // would change it.
    order.closed_at = 5000000000LL;
    order.number = QStringLiteral("007");
    // One mark for each column, built with the count and value constructor of the list.
    QStringList marks(order.columns().size(), QStringLiteral("?"));
    store.exec(QStringLiteral("INSERT INTO `order` (`%1`) VALUES (%2)")
                   .arg(order.columns().join(QStringLiteral("`, `")), marks.join(QLatin1Char(','))),
               order.sqlValues());
    // In the literal only single quotes are doubled; double quotes and backticks stay as they are.
    EXPECT_TRUE(order.sqlTuple().contains(QStringLiteral("'O''Brien''s \"table\"; DROP TABLE `order`; --'")));

    QSqlQuery query(store.db());
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT * FROM `order`")));
    ASSERT_TRUE(query.next());
    Order stored;
    stored.fromQuery(query);
    EXPECT_EQ(stored.comment, order.comment);
    EXPECT_EQ(stored.uuid, order.uuid);
    // The leading zeros show that the number is treated as text all the way.
    EXPECT_EQ(stored.number, QStringLiteral("007"));
    EXPECT_EQ(stored.closed_at, 5000000000LL);
}

// The outbox text of a change, written straight from the fields, is the very
// text the changes' object gives: numbers whole and fractional, nulls of
// unset nullable fields, texts that need escapes, and keys in the object's order.
TEST(RecordRoundTrip, TheOutboxTextOfAChangeIsTheCompactTextOfItsObject)
{
    struct Case
    {
        const char* name;
        double quantity;
        int price;
        const char* comment;
        qint64 createdAt;
    };
    // The quantities reach for different number forms: whole, a fraction without an exact binary
    // form, and sizes where an exponent may be written. The price 2147483647 is the largest 32-bit
    // value, and the comments bring in control characters, backslashes and characters of two and
    // four UTF-8 bytes.
    const Case cases[] = {
        {"whole quantity", 1.0, 250, "", 1700000000},
        {"fractional quantity", 0.1, -5, "без лука", 0},
        {"tiny and large", 2.5e-7, 2147483647, "tab\there \"quoted\" \\ slash", 5000000000LL},
        {"huge quantity", 1e21, 0, "\x01\x1f control", -1},
        {"negative quantity", -3.75, 1, "emoji \xF0\x9F\x8D\x95 ok", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiptItem item;
        item.uuid = QStringLiteral("item-1");
        item.receipt_uuid = QStringLiteral("receipt-1");
        item.quantity = c.quantity;
        item.price = c.price;
        item.total = c.price;
        item.comment = QString::fromUtf8(c.comment);
        item.created_at = c.createdAt;
        item.updated_at = c.createdAt;
        // The list is not in alphabetical order, while QJsonObject keeps its keys sorted, so the
        // order of marking must not show in the text. Some marked fields, such as recipe_id and
        // markcode, were not set above.
        for (const char* field : {"receipt_uuid", "quantity", "price", "total", "comment", "recipe_id", "markcode",
                                  "is_recipe_change", "status"})
            item.markChanged(field);
        const QByteArray text = item.changesToCompactJson();
        EXPECT_EQ(text, JsonWriter::compact(item.changesToJson()));
        // Parsing the text back shows that it is valid JSON with the same content, which two
        // writers sharing one mistake would not show.
        EXPECT_EQ(QJsonDocument::fromJson(text).object(), item.changesToJson());
        // Qt's own compact output is the outside reference, so number forms and escapes must match
        // it too.
        EXPECT_EQ(text, QJsonDocument(item.changesToJson()).toJson(QJsonDocument::Compact));
    }
}
