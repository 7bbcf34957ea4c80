/*
 * Fills a store with a small fixed set of demo records, provided no real user is found in it.
 * write() opens a write transaction, asks storeHasRealUsers(), and then runs the list built by
 * statements() with the PIN from pin(). Everything happens on the calling thread's connection, so
 * the check and the inserts belong to the same transaction.
 */
#include "flows/demodata.h"

#include "api/asyncsqlquery.h"
#include "repos/writetransaction.h"

#include <QSettings>
#include <QSqlQuery>
#include <QVariantList>

namespace {

// One parameterised insert. The values are bound by position, so their number and order must match
// the question marks in the SQL.
struct Statement
{
    const char* sql;
    QVariantList values;
};

// The table name is quoted because TABLE is an SQL keyword. On a conflict, INSERT OR REPLACE
// removes the old row and inserts a new one, so a column not listed here goes back to its default
// and does not keep its earlier value.
const char* const InsertTable =
    "INSERT OR REPLACE INTO `table` (id, uuid, hall_uuid, name, x, y, width, height, shape, max_guests, "
    "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)";
const char* const InsertMenu =
    "INSERT OR REPLACE INTO menu (id, uuid, category_id, name, price, is_bulk, is_active, is_free_price, "
    "sort_position, created_at, updated_at) VALUES (?, ?, ?, ?, ?, 0, 1, 0, ?, 0, 0)";
const char* const InsertPaymentType =
    "INSERT OR REPLACE INTO payment_type (id, type, name, is_fiscal, is_active, icon, created_at, updated_at) "
    "VALUES (?, ?, ?, 1, 1, ?, 0, 0)";

// The demo rows, in the order they are written. Prices are in kopecks.
QList<Statement> statements(const QString& pin)
{
    // The hall row and both table rows share this uuid; it is the link that places the tables in
    // the hall.
    const QString hall = QStringLiteral("demo-hall-uuid-1");
    return {
        {"INSERT OR REPLACE INTO user_general (id, firstname, lastname, pin, role_description, is_active, "
         "created_at, updated_at) VALUES (?, ?, ?, ?, ?, 1, 0, 0)",
         {DemoData::UserId, QStringLiteral("Demo"), QStringLiteral("User"), pin, QStringLiteral("Официант")}},
        {"INSERT OR REPLACE INTO hall (id, uuid, name, created_at, updated_at) VALUES (?, ?, ?, 0, 0)",
         {1, hall, QStringLiteral("Основной зал")}},
        {InsertTable, {1, QStringLiteral("demo-table-uuid-1"), hall, QStringLiteral("Стол 1"), 10, 10, 120, 80,
                       QStringLiteral("rect"), 4}},
        {InsertTable, {2, QStringLiteral("demo-table-uuid-2"), hall, QStringLiteral("Стол 2"), 150, 10, 120, 80,
                       QStringLiteral("rect"), 4}},
        {"INSERT OR REPLACE INTO menu_category (id, uuid, name, sort_position, created_at, updated_at) "
         "VALUES (?, ?, ?, ?, 0, 0)",
         {1, QStringLiteral("demo-cat-uuid-1"), QStringLiteral("Основное меню"), QStringLiteral("1")}},
        {InsertMenu, {1, QStringLiteral("demo-menu-uuid-1"), 1, QStringLiteral("Бургер"), 35000, 1}},
        {InsertMenu, {2, QStringLiteral("demo-menu-uuid-2"), 1, QStringLiteral("Пицца"), 45000, 2}},
        {InsertMenu, {3, QStringLiteral("demo-menu-uuid-3"), 1, QStringLiteral("Кола 0.5л"), 15000, 3}},
        {InsertPaymentType, {1, QStringLiteral("cash"), QStringLiteral("Наличные"), QStringLiteral("cash")}},
        {InsertPaymentType, {2, QStringLiteral("cashless"), QStringLiteral("Карта"), QStringLiteral("card")}},
        {"INSERT OR REPLACE INTO shift (id, uuid, type, number, user_id, is_fiscal, created_by, created_at, "
         "updated_at) VALUES (?, ?, ?, 1, ?, 0, ?, 1, 1)",
         {1, QStringLiteral("demo-shift-uuid-1"), QStringLiteral("general"), DemoData::UserId, DemoData::UserId}},
    };
}

} // namespace

QString DemoData::pin()
{
    const QString configured = QSettings().value(PinSettingKey).toString();
    return configured.isEmpty() ? DefaultPin : configured;
}

// Counts the users that are not the demo user. Both the id and the name must match, so a real user
// who happens to have the same id still counts as real. The PIN plays no part, so changing the
// setting does not turn the demo user into a real one.
bool DemoData::storeHasRealUsers()
{
    // IFNULL matters for users with a NULL name: comparing NULL gives NULL, NOT of that is still
    // NULL, and such a user would be left out of the count.
    QSqlQuery query = AsyncSQLQuery::execHere(
        QStringLiteral("SELECT COUNT(*) FROM user_general"
                       " WHERE NOT (id = ? AND IFNULL(firstname, '') = ? AND IFNULL(lastname, '') = ?)"),
        {UserId, QStringLiteral("Demo"), QStringLiteral("User")});
    const bool found = query.next() && query.value(0).toLongLong() > 0;
    // Ends the read explicitly, so that no open statement is left on the connection when the
    // transaction goes on or is rolled back.
    query.finish();
    return found;
}

bool DemoData::write()
{
    // The transaction is opened before the check, so the answer still holds when the rows are
    // written.
    WriteTransaction transaction;
    if (storeHasRealUsers()) {
        transaction.rollback();
        return false;
    }
    // Rows go in one by one in list order. An exception from any of them leaves the loop before
    // the commit.
    for (const Statement& statement : statements(pin()))
        AsyncSQLQuery::execHere(QString::fromUtf8(statement.sql), statement.values).finish();
    transaction.commit();
    return true;
}

// Kept by hand: a table added to statements() has to be added here as well.
QStringList DemoData::tables()
{
    return {QStringLiteral("user_general"), QStringLiteral("hall"), QStringLiteral("table"),
            QStringLiteral("menu_category"), QStringLiteral("menu"), QStringLiteral("payment_type"),
            QStringLiteral("shift")};
}
