/*
 * Fills record objects from SQLite rows and checks how column values turn into field values. Most
 * tests create tables in a TempStore, step a query to a row with firstRow and pass it to
 * fromQuery, which reads the row the query stands on. Later tests read through SqliteStatement
 * instead, where fromQuery also takes the layout that rowLayout works out from the statement.
 * Records differ on absent columns: Department and Barcode reset such fields, while Order and
 * ReceiptItem keep what they held, so several tests fill fields beforehand to tell the two apart.
 */
#include "qtprinters.h"
#include "tempstore.h"

#include "entities/barcode.h"
#include "entities/department.h"
#include "entities/discount.h"
#include "entities/legalentity.h"
#include "entities/nomenclature.h"
#include "entities/order.h"
#include "entities/paymenttype.h"
#include "entities/promoimage.h"
#include "entities/receiptitem.h"
#include "entities/sync.h"
#include "entities/table.h"
#include "entities/user.h"
#include "utils/sqlitestatement.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

namespace {

// Runs a SELECT and leaves the query on its first row.
QSqlQuery firstRow(const TempStore& store, const QString& sql)
{
    // EXPECT is used because the fatal ASSERT macros need a function returning void. After a
    // failure the caller still gets the query, only without a row under it.
    QSqlQuery query(store.db());
    EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
    EXPECT_TRUE(query.next()) << sql.toStdString();
    return query;
}

} // namespace

TEST(ReadRecords, NewRecordsHaveTheirDefaultsAndAreNotValid)
{
    // The defaults are not uniform: a new User or PaymentType is active, a new Discount is not.
    // The checks on rows below rely on these values to show that NULL overrides a default of true.
    EXPECT_TRUE(User().is_active);
    EXPECT_FALSE(User().isValid());
    EXPECT_TRUE(Discount().is_replenishment_with_expense_bonus);
    EXPECT_FALSE(Discount().is_active);
    EXPECT_TRUE(PaymentType().is_active);
    EXPECT_FALSE(PaymentType().is_fiscal);
    EXPECT_FALSE(Sync().isValid());
    EXPECT_FALSE(PromoImage().isValid());
    EXPECT_FALSE(Barcode().isValid());
}

TEST(ReadRecords, EveryFieldIsAssignedFromTheRow)
{
    TempStore store;
    store.exec(QStringLiteral("CREATE TABLE user_general (id INTEGER, firstname TEXT, pin TEXT, is_active BOOLEAN, "
                              "updated_at INTEGER)"));
    store.exec(QStringLiteral("INSERT INTO user_general VALUES (7, 'Ann', '1234', 0, 1700000000), "
                              "(8, 'Bob', NULL, NULL, NULL)"));
    // The order by id matters, since the checks expect user 7 first and user 8 on the next step.
    QSqlQuery query = firstRow(store, QStringLiteral("SELECT * FROM user_general ORDER BY id"));
    User user;
    user.fromQuery(query);
    EXPECT_TRUE(user.isValid());
    EXPECT_FALSE(user.is_active);
    EXPECT_EQ(user.pin, QStringLiteral("1234"));
    EXPECT_EQ(user.updated_at, 1700000000);
    // The same User object is read into again, so the NULLs of the second row must clear the pin
    // 1234 and the time 1700000000 left by the first. A NULL is_active reads as false, not as the
    // default true.
    ASSERT_TRUE(query.next());
    user.fromQuery(query);
    EXPECT_EQ(user.id, 8);
    EXPECT_FALSE(user.is_active);
    EXPECT_TRUE(user.pin.isEmpty());
    EXPECT_EQ(user.updated_at, 0);

    // Columns that the row lacks give empty values, whatever the record held.
    Department department;
    // The 5 is a marker: had fromQuery skipped the absent columns, it would still be there
    // afterwards.
    department.created_at = department.updated_at = department.deleted_at = 5;
    store.exec(QStringLiteral("CREATE TABLE department (id INTEGER, name TEXT, created_at INTEGER)"));
    store.exec(QStringLiteral("INSERT INTO department VALUES (3, 'Bar', 9)"));
    // The table holds created_at 9, but the SELECT leaves that column out, so the field must
    // become 0 and not 9 or the earlier 5.
    department.fromQuery(firstRow(store, QStringLiteral("SELECT id, name FROM department")));
    EXPECT_EQ(department.name, QStringLiteral("Bar"));
    EXPECT_EQ(department.created_at, 0);
    EXPECT_EQ(department.deleted_at, 0);

    // The column name is quoted because FOR is an SQL keyword; the C++ keyword likewise makes the
    // member for_.
    store.exec(QStringLiteral("CREATE TABLE discount (id INTEGER, maximum_payment_with_bonus TEXT, \"for\" TEXT, "
                              "is_replenishment_with_expense_bonus BOOLEAN)"));
    store.exec(QStringLiteral("INSERT INTO discount VALUES (1, '150', 'receipt', NULL), (2, '', NULL, 1), "
                              "(3, 'abc', NULL, 1)"));
    QSqlQuery discounts = firstRow(store, QStringLiteral("SELECT * FROM discount ORDER BY id"));
    // The text column is read into a whole number: '150' gives 150, while both the empty text and
    // 'abc' give 0.
    const QList<int> maxima = {150, 0, 0};
    for (int expected : maxima) {
        // A fresh record on each pass keeps the 150 of the first row from hiding a failed
        // conversion in a later one.
        Discount discount;
        discount.fromQuery(discounts);
        EXPECT_EQ(discount.maximum_payment_with_bonus, expected);
        // Only the first row carries a value in the quoted column and a NULL flag; that NULL must
        // turn the default true into false.
        if (expected == 150) {
            EXPECT_EQ(discount.for_, Discount::FOR_RECEIPT);
            EXPECT_FALSE(discount.is_replenishment_with_expense_bonus);
        }
        // The step after the third row finds no more rows, and its result is not needed because
        // the list of expected values ends the loop.
        discounts.next();
    }

    store.exec(QStringLiteral("CREATE TABLE `table` (id INTEGER, x NUMERIC, max_guests INTEGER)"));
    store.exec(QStringLiteral("INSERT INTO `table` VALUES (1, 12.5, 4)"));
    Table table;
    table.fromQuery(firstRow(store, QStringLiteral("SELECT * FROM `table`")));
    // An exact comparison works here because 12.5 has an exact binary form.
    EXPECT_EQ(table.x, 12.5);
    EXPECT_EQ(table.max_guests, 4);

    store.exec(QStringLiteral("CREATE TABLE legal_entity (id INTEGER, uuid TEXT)"));
    // With a NULL id the record stays invalid even though its uuid is filled.
    store.exec(QStringLiteral("INSERT INTO legal_entity VALUES (NULL, 'le1')"));
    LegalEntity entity;
    entity.fromQuery(firstRow(store, QStringLiteral("SELECT * FROM legal_entity")));
    EXPECT_EQ(entity.uuid, QStringLiteral("le1"));
    EXPECT_FALSE(entity.isValid());

    store.exec(QStringLiteral("CREATE TABLE barcode (id INTEGER, barcode TEXT)"));
    store.exec(QStringLiteral("INSERT INTO barcode VALUES (4, '460123')"));
    Barcode barcode;
    // Set beforehand to show that the absent column resets the field to 0; the barcode is valid
    // even so.
    barcode.menu_id = 3;
    barcode.fromQuery(firstRow(store, QStringLiteral("SELECT * FROM barcode")));
    EXPECT_EQ(barcode.barcode, QByteArray("460123"));
    EXPECT_EQ(barcode.menu_id, 0);
    EXPECT_TRUE(barcode.isValid());
}

TEST(ReadRecords, JsonTextColumnsReadAsObjectsOrEmpty)
{
    TempStore store;
    store.exec(QStringLiteral("CREATE TABLE sync (id INTEGER, uuid TEXT, body TEXT, is_sync NUMERIC, "
                              "updated_by INTEGER, updated_at INTEGER)"));
    // Only a text holding a JSON object gives content. An array, the JSON null, an empty text,
    // broken JSON and an SQL NULL end as the same empty object, without making the row invalid.
    const QList<std::pair<QVariant, QJsonObject>> bodies = {
        {QStringLiteral("{\"a\":1}"), QJsonObject{{"a", 1}}},
        {QStringLiteral("[1,2]"), QJsonObject()},
        {QStringLiteral("null"), QJsonObject()},
        {QStringLiteral(""), QJsonObject()},
        {QStringLiteral("{broken"), QJsonObject()},
        {QVariant(), QJsonObject()},
    };
    for (const auto& [body, expected] : bodies) {
        // Emptying the table first leaves one row, so the SELECT without ORDER BY can only return
        // the body under test.
        store.exec(QStringLiteral("DELETE FROM sync"));
        // The body is bound, not written into the SQL, so an invalid QVariant is stored as NULL.
        store.exec(QStringLiteral("INSERT INTO sync VALUES (5, 'x', ?, 0, NULL, NULL)"), {body});
        Sync row;
        // The row holds NULL here, so the 3 must give way to 0.
        row.updated_by = 3;
        row.fromQuery(firstRow(store, QStringLiteral("SELECT * FROM sync")));
        EXPECT_EQ(row.body, expected) << body.toString().toStdString();
        EXPECT_TRUE(row.isValid());
        EXPECT_FALSE(row.is_sync);
        EXPECT_EQ(row.updated_by, 0);
        EXPECT_EQ(row.tableName(), QStringLiteral("sync"));
    }

    store.exec(QStringLiteral("CREATE TABLE promo_image (uuid TEXT, name TEXT, is_active INTEGER, start_at TEXT, "
                              "end_at TEXT, schedule TEXT, created_by TEXT, timeout INTEGER)"));
    store.exec(QStringLiteral("INSERT INTO promo_image VALUES ('p1', 'Sale', 1, NULL, '2024-05-01T10:00:00', "
                              "'[1]', '12', 5)"));
    PromoImage image;
    image.fromQuery(firstRow(store, QStringLiteral("SELECT * FROM promo_image")));
    const QJsonObject json = image.toJson();
    EXPECT_TRUE(image.isValid());
    // The table has 8 columns, yet the JSON has 14 keys: fields without a column are written too,
    // as image below shows with its empty text.
    EXPECT_EQ(json.size(), 14);
    // A NULL text comes out as an empty string, not as a JSON null.
    EXPECT_EQ(json.value("start_at"), QJsonValue(""));
    EXPECT_EQ(json.value("end_at"), QJsonValue("2024-05-01T10:00:00"));
    // The stored '[1]' is valid JSON but no object, so it reads as an empty one.
    EXPECT_EQ(json.value("schedule"), QJsonValue(QJsonObject()));
    // The text '12' must come out as a JSON number; QJsonValue would not equal the string "12".
    EXPECT_EQ(json.value("created_by"), QJsonValue(12));
    EXPECT_EQ(json.value("image"), QJsonValue(""));
}

TEST(ReadRecords, KegItemsAreRecognisedExactly)
{
    // The last text resembles a constant's name but is not its value, so it must not count as a
    // keg.
    const QList<std::pair<QString, bool>> cases = {
        {Nomenclature::SALE_SPECIFICATION_KEG_ALCOHOL, true},
        {Nomenclature::SALE_SPECIFICATION_KEG_NON_ALCOHOL, true},
        {Nomenclature::SALE_SPECIFICATION_SIMPLE, false},
        {QString(), false},
        {QStringLiteral("KEG_ALCOHOL"), false},
    };
    for (const auto& [specification, keg] : cases) {
        Nomenclature item;
        item.sale_specification = specification;
        EXPECT_EQ(item.isKeg(), keg) << specification.toStdString();
    }
}

// Columns are found by name without regard to case; of two columns of one
// name the first counts; a dotted column name is no field's; fields whose
// column the row lacks keep their values.
TEST(ReadRecords, ColumnsMatchByNameWithoutCaseTheFirstOneCounting)
{
    TempStore store;
    Order order;
    order.status = QStringLiteral("kept");
    order.updated_at = 44;
    // Number comes before number, so '12' wins over '99', and CREATED_AT gives 5 before Created_at
    // could give 3. The column status.x must not reach status.
    order.fromQuery(firstRow(store, QStringLiteral("SELECT 'o-1' AS UUID, '12' AS Number, '99' AS number,"
                                                   " 'other' AS \"status.x\", 5 AS CREATED_AT, 3 AS Created_at")));
    EXPECT_EQ(order.uuid, QStringLiteral("o-1"));
    EXPECT_EQ(order.number, QStringLiteral("12"));
    EXPECT_EQ(order.status, QStringLiteral("kept"));
    EXPECT_EQ(order.created_at, 5);
    EXPECT_EQ(order.updated_at, 44);
}

// A row read straight from SQLite (as the readers off the GUI thread read it)
// gives every record the values a row through Qt's driver gives: values of
// each storage class in fields of each type (texts holding numbers, numbers
// in text fields, reals in whole-number fields, whole numbers beyond 32 bits,
// blobs, NULL), and columns named in any case, quoted, dotted or beyond ASCII.
TEST(ReadRecords, RowsReadStraightFromSqliteAsThroughQtsDriver)
{
    TempStore store;
    // No expected values are listed, because the record read through Qt's driver serves as the
    // reference for the direct read.
    const QStringList rows = {
        "SELECT 'u-1' AS uuid, 7 AS menu_id, 2.5 AS quantity, 'x' AS comment, 1 AS in_work, 5 AS created_at,"
        " 9 AS updated_at, 'r-1' AS receipt_uuid",
        "SELECT '12' AS menu_id, 3 AS quantity, 44 AS comment, 2.7 AS price, 'true' AS in_work, '5' AS created_at,"
        " 1.5 AS updated_at, 5000000000 AS total, -1 AS created_by, 2 AS is_recipe_change",
        "SELECT NULL AS uuid, NULL AS menu_id, NULL AS quantity, NULL AS comment, NULL AS in_work,"
        " NULL AS created_at",
        "SELECT CAST('ab' AS BLOB) AS comment, CAST('' AS BLOB) AS uuid, x'00' AS menu_id, '' AS status,"
        " ' 7 ' AS price, 'abc' AS total, 1e300 AS quantity",
        "SELECT 3 AS MENU_ID, 4 AS menu_id, 'q' AS \"Com\"\"ment\", 'w' AS comment, 'd' AS \"r.status\","
        " 'e' AS Status, 'ü' AS \"ÜUID\", 'k' AS \"statüs\", 6 AS \"Created_At\"",
    };
    for (const QString& sql : rows) {
        SCOPED_TRACE(sql.toStdString());
        // Both records start with the same status, so a row without that column also compares the
        // kept value.
        ReceiptItem viaQt;
        viaQt.status = QStringLiteral("kept");
        ReceiptItem direct = viaQt;
        viaQt.fromQuery(firstRow(store, sql));
        SqliteStatement row(store.db(), sql);
        ASSERT_TRUE(row.next());
        // The layout is taken from this very statement, since it ties the columns of the statement
        // to fields of the record.
        direct.fromQuery(row, direct.rowLayout(row));
        EXPECT_EQ(direct.toJson(), viaQt.toJson());
        // The bound values are compared as well as the JSON, so a difference that shows in only
        // one of the two forms is still caught.
        EXPECT_EQ(direct.sqlValues(), viaQt.sqlValues());
    }
    // A read-only record (every field assigned) and a JSON text field.
    for (const QString& sql : {QStringLiteral("SELECT 3 AS id, '{\"a\":[1,2]}' AS body, 'b' AS NAME, 1 AS is_sync"),
                               QStringLiteral("SELECT 'x' AS body, 2.5 AS id, NULL AS name")}) {
        SCOPED_TRACE(sql.toStdString());
        Sync viaQt;
        viaQt.fromQuery(firstRow(store, sql));
        SqliteStatement row(store.db(), sql);
        ASSERT_TRUE(row.next());
        Sync direct;
        direct.fromQuery(row, direct.rowLayout(row));
        // The fields are compared one by one; in the second row the body is no JSON and the id is
        // the real 2.5.
        EXPECT_EQ(direct.id, viaQt.id);
        EXPECT_EQ(direct.body, viaQt.body);
        EXPECT_EQ(direct.name, viaQt.name);
        EXPECT_EQ(direct.is_sync, viaQt.is_sync);
    }
}

// The layout of a statement kept prepared is worked out again once its
// columns are others: a renamed column of the same statement reads into
// the field of its new name.
TEST(ReadRecords, KeptStatementWhoseColumnsChangeGetsItsNewLayout)
{
    TempStore store;
    store.exec("CREATE TABLE layout_t (uuid TEXT, a INTEGER)");
    store.exec("INSERT INTO layout_t VALUES ('i-1', 5)");
    // Prepared once and used for the three reads, so the table changes beneath a statement that
    // lives on.
    QSqlQuery kept(store.db());
    ASSERT_TRUE(kept.prepare(QStringLiteral("SELECT * FROM layout_t")));
    // Each call wraps the kept query anew and fills a fresh ReceiptItem, so a value from an
    // earlier read cannot pass for one just read.
    const auto read = [&] {
        SqliteStatement row(kept);
        EXPECT_TRUE(row.next());
        ReceiptItem item;
        item.fromQuery(row, item.rowLayout(row));
        return item;
    };
    const ReceiptItem before = read();
    EXPECT_EQ(before.uuid, QStringLiteral("i-1"));
    // The column is still called a, which matches no field, so its 5 goes nowhere.
    EXPECT_EQ(before.menu_id, 0);
    // SQLite prepares the statement again by itself after a schema change, and SELECT * then
    // yields the new name. The number of columns stays at two, so a layout checked by count alone
    // would go stale unnoticed.
    store.exec("ALTER TABLE layout_t RENAME COLUMN a TO menu_id");
    const ReceiptItem after = read();
    EXPECT_EQ(after.uuid, QStringLiteral("i-1"));
    EXPECT_EQ(after.menu_id, 5);
    // Now the first column moves: 'i-1' must land in receipt_uuid and leave uuid empty, while the
    // column count is again the same.
    store.exec("ALTER TABLE layout_t RENAME COLUMN uuid TO receipt_uuid");
    const ReceiptItem renamed = read();
    EXPECT_EQ(renamed.uuid, QString());
    EXPECT_EQ(renamed.receipt_uuid, QStringLiteral("i-1"));
}
