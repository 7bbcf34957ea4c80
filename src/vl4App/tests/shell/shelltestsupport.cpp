/*
 * Gives shell tests a point.db database of their own, fills it with one open shift's kitchen rows,
 * and puts the matching shift and terminal settings into an AppEnv. The rows and the AppEnv are
 * set separately: they meet only through the shared ShiftUuid and the department ids, so a test
 * that needs both makes both calls. SQL goes through Qt's default connection, which belongs to the
 * whole process, so two stores must not be alive at once. A last helper waits for a view model to
 * come to rest before its contents are checked.
 */
#include "shelltestsupport.h"

#include "pages/viewmodelbase.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

// True once one check finds both flags clear. Being idle is not enough: with a reload still
// pending the model is about to change again, and rows read then could be stale.
bool settle(const ViewModelBase& model, int timeoutMs)
{
    return waitUntil([&] { return !model.isBusy() && !model.isReloadPending(); }, timeoutMs);
}

// Runs the service with an empty list of migrations before returning, so that exec can be used as
// soon as the store exists.
ShellStore::ShellStore()
{
    m_service = std::make_unique<DBService>(m_dir.filePath(QStringLiteral("point.db")),
                                            std::vector<std::unique_ptr<IMigration>>());
    m_service->run();
}

// The service goes first, while its connection is still registered. Removing the connection
// afterwards frees the default name for the next test's store.
ShellStore::~ShellStore()
{
    m_service.reset();
    {
        // The false keeps this lookup from opening the connection again. The inner block ends the
        // handle before removeDatabase, which must not run while a QSqlDatabase for that name is
        // still held.
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

// Values bind by position, in the order of the question marks. A failed ASSERT leaves only this
// function: the test is marked failed, but the caller goes on with its next statement.
void ShellStore::exec(const QString& sql, const QVariantList& values) const
{
    QSqlQuery query(QSqlDatabase::database());
    ASSERT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString() << " in " << sql.toStdString();
    for (const QVariant& value : values)
        query.addBindValue(value);
    ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString() << " in " << sql.toStdString();
}

void ShellStore::fillKitchen() const
{
    const QString shift = QString::fromLatin1(ShiftUuid);
    exec("INSERT INTO shift (uuid, type, number, created_at, updated_at) VALUES (?, 'general', 1, 1000, 1000)",
         {shift});
    exec("INSERT INTO shift (uuid, type, number, created_at, updated_at, closed_at)"
         " VALUES ('sh-old', 'general', 0, 10, 10, 20)");
    exec("INSERT INTO hall (id, uuid, name) VALUES (1, 'h1', 'Main hall')");
    exec("INSERT INTO `table` (id, uuid, hall_uuid, name, x, y, width, height, shape, max_guests)"
         " VALUES (1, 't1', 'h1', 'T1', 0, 0, 1, 1, 'rect', 4)");
    exec("INSERT INTO user_general (id, firstname, lastname, role_description, pin, is_active)"
         " VALUES (7, 'Anna', 'Ivanova', 'Waiter', '1111', 1)");

    // Inserted as 2, 1, 3, while created_at rises with the id and the names sort as Bar, Cold,
    // Hot: a list in insertion order or name order differs from one in creation order. Department
    // 3 gets no menu entry.
    exec("INSERT INTO department (id, name, color, created_at) VALUES"
         " (2, 'Cold', '#00ff00', 200), (1, 'Hot', '#ff0000', 100), (3, 'Bar', '#0000ff', 300)");
    exec("INSERT INTO nomenclature (id, uuid, name, sale_specification, created_at, updated_at) VALUES"
         " (500, 'n500', 'Flour', 'simple', 1, 1), (501, 'n501', 'Beef', 'weight', 1, 1)");
    exec("INSERT INTO kkt_payment_object (id, system_code, system_name) VALUES (1, '1', 'goods'), (31, '31', 'excise')");
    const char* menu = "INSERT INTO menu (id, uuid, name, department_id, nomenclature_id, kkt_payment_object_id,"
                       " is_bulk, price, is_active, is_free_price, sort_position, measurement, created_at, updated_at)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, 100, 1, 0, 0, 'pcs', 1, 1)";
    // The dishes differ in what hangs on them: Soup has a simple nomenclature, Steak is bulk, Pie
    // has a nomenclature sold by weight, Beer has the excise payment object, and Salad is the one
    // dish of department 2.
    exec(menu, {10, "m10", "Soup", 1, 500, 1, 0});
    exec(menu, {11, "m11", "Steak", 1, QVariant(), QVariant(), 1});
    exec(menu, {12, "m12", "Pie", 1, 501, QVariant(), 0});
    exec(menu, {13, "m13", "Beer", 1, QVariant(), 31, 0});
    exec(menu, {20, "m20", "Salad", 2, QVariant(), QVariant(), 0});

    exec("INSERT INTO recipe (id, uuid, name, nomenclature_id, min_quantity_in, step_quantity_in, created_at,"
         " updated_at) VALUES (900, 'r900', 'Large', 500, 1, 0.5, 1, 1), (901, 'r901', 'Beef base', 501, 0, 0, 1, 1)");
    exec("INSERT INTO recipe_item (id, recipe_id, nomenclature_id, quantity, quantity_gross, quantity_net,"
         " quantity_writeoff, cold_percent, hot_percent, prepare_description, created_at, updated_at) VALUES"
         " (1, 900, 501, 2, 3, 2.5, 0.5, 10, 20, 'Chop', 1, 1), (2, 900, 500, 1, 1, 1, 0, 0, 0, 'Mix', 1, 1)");
    // Three kinds of target: 70 has a nomenclature and a recipe, 71 a nomenclature alone, and 72
    // points at nomenclature 999, which is not inserted.
    exec("INSERT INTO recipe_change_to (id, nomenclature_id, nomenclature_recipe_id) VALUES"
         " (70, 500, 900), (71, 501, NULL), (72, 999, NULL)");

    const char* order = "INSERT INTO `order` (uuid, shift_uuid, table_uuid, number, status, is_paid, comment,"
                        " created_by, created_at, deleted_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // Against the paid, open o1, the others vary: o2 has no status, o3 is given, o4 is unpaid with
    // a capitalised status and a number that is not numeric, o5 is deleted, and o6 belongs to the
    // closed shift.
    exec(order, {"o1", shift, "t1", "1", "created", 1, "no onions", 7, 10, QVariant()});
    exec(order, {"o2", shift, QVariant(), "2", QVariant(), 1, QVariant(), QVariant(), 20, QVariant()});
    exec(order, {"o3", shift, QVariant(), "3", "given", 1, QVariant(), QVariant(), 30, QVariant()});
    exec(order, {"o4", shift, QVariant(), "x4", "Given", 0, QVariant(), QVariant(), 40, QVariant()});
    exec(order, {"o5", shift, QVariant(), "5", "created", 1, QVariant(), QVariant(), 50, 5});
    exec(order, {"o6", "sh-old", QVariant(), "6", "created", 1, QVariant(), QVariant(), 60, QVariant()});

    const char* receipt = "INSERT INTO receipt (uuid, shift_uuid, order_uuid, type) VALUES (?, ?, ?, ?)";
    exec(receipt, {"r1", shift, "o1", "sale"});
    exec(receipt, {"r1ret", shift, "o1", "return"});
    exec(receipt, {"r2", shift, "o2", "sale"});
    exec(receipt, {"r3", shift, "o3", "sale"});
    exec(receipt, {"r4", shift, "o4", "sale"});
    exec(receipt, {"r5", shift, "o5", "sale"});
    exec(receipt, {"r6", "sh-old", "o6", "sale"});

    const char* item = "INSERT INTO receipt_item (uuid, receipt_uuid, menu_id, recipe_id, quantity, status, in_work,"
                       " is_recipe_change, return_uuid, comment, created_at, deleted_at)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    const QVariant none;
    // Each created_at is different, so sorting by it leaves no ties.
    exec(item, {"i1", "r1", 10, none, 1, "pending", 1, 0, none, "hot", 101, none});
    // The same note as i1: like items that the kitchen may show as one row.
    exec(item, {"i2", "r1", 10, none, 1, "pending", 1, 0, none, "hot", 102, none});
    exec(item, {"i3", "r1", 10, none, 1, "preparing", 1, 0, none, none, 103, none});
    // Two portions of the bulk dish with fractional quantities, 1.2 together.
    exec(item, {"i4", "r1", 11, none, 0.5, "pending", 1, 0, none, none, 104, none});
    exec(item, {"i5", "r1", 11, none, 0.7, "pending", 1, 0, none, none, 105, none});
    exec(item, {"i6", "r1", 12, none, 1, "pending", 1, 0, none, none, 106, none});
    exec(item, {"i7", "r1", 12, none, 1, "pending", 1, 0, none, none, 107, none});
    exec(item, {"i8", "r1", 13, none, 1, "pending", 1, 0, none, none, 108, none});
    exec(item, {"i9", "r1", 13, none, 1, "pending", 1, 0, none, none, 109, none});
    // The one item flagged as having recipe changes; the change rows at the end all belong to it.
    exec(item, {"i10", "r1", 10, 900, 1, "pending", 1, 1, none, none, 110, none});
    // From here to i15 each row departs from a plain pending item in one way: ready, deleted, not
    // in work, returned, or on a return receipt.
    exec(item, {"i11", "r1", 20, none, 1, "ready", 1, 0, none, none, 111, none});
    exec(item, {"i12", "r1", 20, none, 1, "pending", 1, 0, none, none, 112, 5});
    exec(item, {"i13", "r1", 20, none, 1, "pending", 0, 0, none, none, 113, none});
    exec(item, {"i14", "r1", 20, none, 1, "pending", 1, 0, "x", none, 114, none});
    exec(item, {"i15", "r1ret", 20, none, 1, "pending", 1, 0, none, none, 115, none});
    exec(item, {"i16", "r2", 20, none, 1, "pending", 1, 0, none, none, 116, none});
    exec(item, {"i17", "r3", 10, none, 1, "pending", 1, 0, none, none, 117, none});
    exec(item, {"i18", "r4", 10, none, 1, "pending", 1, 0, none, none, 118, none});
    exec(item, {"i19", "r5", 10, none, 1, "pending", 1, 0, none, none, 119, none});
    exec(item, {"i20", "r6", 10, none, 1, "pending", 1, 0, none, none, 120, none});
    // Names a recipe that does not exist, without the recipe change flag.
    exec(item, {"i22", "r1", 10, 12345, 1, "pending", 1, 0, none, none, 122, none});

    const char* change = "INSERT INTO receipt_item_recipe_change (uuid, receipt_item_uuid, recipe_change_to_id,"
                         " quantity, is_removed, deleted_at) VALUES (?, ?, ?, ?, ?, ?)";
    exec(change, {"rc1", "i10", 70, 2, 0, none});
    exec(change, {"rc2", "i10", 71, 1, 1, none}); // marked removed, not deleted: listed
    exec(change, {"rc3", "i10", 72, 1, 0, none}); // no nomenclature: not listed
    exec(change, {"rc4", "i10", 71, 3, 0, 5});    // deleted: not listed
}

// Sets the value in memory only and writes no row. The uuid and times equal those of the open
// shift that fillKitchen inserts, so that its orders belong to this shift.
void ShellStore::openShift(AppEnv& env)
{
    Shift shift;
    shift.uuid = QString::fromLatin1(ShiftUuid);
    shift.type = QStringLiteral("general");
    shift.created_at = 1000;
    shift.updated_at = 1000;
    env.generalShift.setValue(shift);
}

// Starts from the current configuration, so settings not named here keep their values. The
// departments are replaced, not added to: an empty list leaves an empty array. The value is set
// once, with all three changes in it.
void ShellStore::setTerminal(AppEnv& env, bool grouped, bool showUnpaid, const QList<int>& departments)
{
    TermianlConfig terminal = env.terminalConfig.value();
    terminal.is_group_receipt_item = grouped;
    terminal.is_show_non_paid_orders = showUnpaid;
    QJsonArray ids;
    for (int id : departments)
        ids.append(id);
    terminal.departments = ids;
    env.terminalConfig.setValue(terminal);
}
