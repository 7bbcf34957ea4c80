/*
 * Checks table-backed list models against a temporary store that carries the program's schema.
 * Tests put rows in with plain SQL, then either load a model and compare its roles, lookups and
 * row order, or run an insert or clean-up and read the tables back. Case tables hold factories, so
 * each case works on a fresh model. Loading has two stages: update() finishes its future, and a
 * model reset tells that the rows seen by views have been replaced; load() waits for both, and
 * tests that skip it wait where they need the second stage.
 */
#include "modeltestwait.h"
#include "logcapture.h"
#include "models/barcodemodel.h"
#include "models/chzlogmodel.h"
#include "models/departmentmodel.h"
#include "models/discountmodel.h"
#include "models/discountstepmodel.h"
#include "models/financecategorymodel.h"
#include "models/hallmodel.h"
#include "models/kktpaymentobjectmodel.h"
#include "models/kkttaskmodel.h"
#include "models/legalentitymodel.h"
#include "models/menucategoriesmodel.h"
#include "models/menumodel.h"
#include "models/orderstatusmodel.h"
#include "models/paymenttypemodel.h"
#include "models/promoimagemodel.h"
#include "models/recipechangemodel.h"
#include "models/recipechangetomodel.h"
#include "models/recipemodel.h"
#include "models/shiftmodel.h"
#include "models/tablemodel.h"
#include "models/usermodel.h"
#include "models/warehousewriteoffreasonmodel.h"
#include "services/db/migrations/cumulativemigration/cumulativemigration.h"
#include "tempstore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <functional>
#include <memory>

namespace {

using Values = QVariantMap;

// The map keeps its keys sorted, so keys() and values() come in the same order; put() depends on
// that to pair columns with values.
struct Row {
    QString table;
    Values values;
};

// A store with the program's whole schema.
class ModelStoreTest : public ::testing::Test
{
protected:
    ModelStoreTest()
    {
        store.exec(QStringLiteral("PRAGMA synchronous = OFF")); // a throw-away store: no need to wait for the disk
        // GoogleTest's ASSERT macros return from the function and cannot be used in a constructor,
        // so a failed migration is recorded here and the test body still runs.
        EXPECT_TRUE(CumulativeMigration().up(store.db()));
    }

    // Inserts a row; NOT NULL columns that the row leaves out get an empty value.
    void put(const Row& row)
    {
        // A copy, because missing columns are added to it. A row written as {} needs a table with
        // at least one NOT NULL column without default, since an INSERT with an empty column list
        // is no valid SQLite.
        Values values = row.values;
        QSqlQuery info(store.db());
        info.exec(QStringLiteral("PRAGMA table_info(`%1`)").arg(row.table));
        while (info.next()) {
            const QString column = info.value(1).toString();
            // Matches part of the declared type, so INTEGER, BIGINT and BOOLEAN count as numeric.
            // The match is case sensitive; a type that does not match gets an empty text.
            static const QRegularExpression numericType(QStringLiteral("INT|NUM|BOOL|REAL"));
            const bool numeric = info.value(2).toString().contains(numericType);
            // Nullable columns and those with a default are left to SQLite, so a user put in as
            // {"id", 2} keeps a NULL pin. A missing uuid gets a random value, because equal empty
            // ones would collide where the column is a key.
            if (info.value(3).toBool() && info.value(4).isNull() && !values.contains(column))
                values.insert(column, column == QLatin1String("uuid") ? QVariant(QUuid::createUuid().toString())
                                      : numeric                        ? QVariant(0)
                                                                       : QVariant(QStringLiteral("")));
        }
        QStringList marks;
        marks.fill(QStringLiteral("?"), values.size());
        // The backticks are needed for tables named `order` and `table`, which are SQL keywords.
        // Column names are not quoted, so a keyword would not work there.
        store.exec(QStringLiteral("INSERT INTO `%1` (%2) VALUES (%3)")
                       .arg(row.table, values.keys().join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                   values.values());
    }

    void put(const QList<Row>& rows)
    {
        for (const Row& row : rows)
            put(row);
    }

    // Empties the tables of the rows.
    void clear(const QList<Row>& rows)
    {
        // Tables that the rows do not name keep what earlier cases left in them. A case whose
        // result depends on a second table has to list a row of that table to start from a known
        // state.
        QSet<QString> tables;
        for (const Row& row : rows)
            tables << row.table;
        for (const QString& table : tables)
            store.exec(QStringLiteral("DELETE FROM `%1`").arg(table));
    }

    // Loads the model and waits until the views' copy holds the load.
    void load(EntityModel& model)
    {
        // The connection is made before update() so that an early reset is not missed. It must be
        // cut before returning, because the lambda refers to this local counter and a later reset
        // would write to a variable that no longer exists.
        int resets = 0;
        auto connection = QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
        model.update().waitForFinished();
        EXPECT_TRUE(waitFor([&] { return resets > 0; }));
        QObject::disconnect(connection);
    }

    // Goes through index() and data() as a view does, so it sees the rows published to views.
    static QVariantList column(const QAbstractItemModel& model, int role)
    {
        QVariantList values;
        for (int row = 0; row < model.rowCount(); ++row)
            values << model.data(model.index(row, 0), role);
        return values;
    }

    // Takes the first column in the order the query gives, so a caller that compares several rows
    // needs an ORDER BY.
    QVariantList stored(const QString& sql) const
    {
        QSqlQuery query(store.db());
        query.exec(sql);
        QVariantList values;
        while (query.next())
            values << query.value(0);
        return values;
    }

    TempStore store;
};

// make() returns a new object that the caller has to own. `role` is the number passed to data()
// for each row, and `expected` lists the values from the first row to the last.
struct ModelCase {
    const char* name;
    std::function<EntityModel*()> make;
    QList<Row> rows;
    int role;
    QVariantList expected;
};

} // namespace

// Each case mixes rows that belong in the result with rows that fail a single condition, so a lost
// condition changes the list. For users, a NULL and an empty PIN keep a row out, while a deleted
// and inactive user with a PIN stays in: 1 and 4.
TEST_F(ModelStoreTest, EachModelLoadsTheRowsOfItsSelectInItsOrder)
{
    // A fresh timestamp for the marking log row, so that its absence from the model cannot be put
    // down to age.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // In the category case, 2 has no menu row but a live child, 3. Category 3 has neither menu row
    // nor child and is left out, 4 is deleted, and the only child of 6 is deleted. Category 5
    // counts although its menu row is inactive and deleted. Sorted by position this leaves 2 (1),
    // 5 (2) and 1 (3).
    const QList<ModelCase> cases = {
        {"user: a PIN, none, empty, deleted and inactive", [] { return new UserModel; },
         {{"user_general", {{"id", 1}, {"pin", "1111"}}}, {"user_general", {{"id", 2}}},
          {"user_general", {{"id", 3}, {"pin", ""}}},
          {"user_general", {{"id", 4}, {"pin", "22"}, {"deleted_at", 5}, {"is_active", 0}}}},
         257, {1, 4}},
        {"shift: highest number first", [] { return new ShiftModel; },
         {{"shift", {{"number", 3}}}, {"shift", {{"number", 7}}}, {"shift", {{"number", 5}}}}, 261, {7, 5, 3}},
        {"finance category: allowed on terminals and live", [] { return new FinanceCategoryModel; },
         {{"finance_category", {{"id", 1}, {"allow_in_terminal", 1}}},
          {"finance_category", {{"id", 2}, {"allow_in_terminal", 0}}}, {"finance_category", {{"id", 3}}},
          {"finance_category", {{"id", 4}, {"allow_in_terminal", 1}, {"deleted_at", 9}}}},
         257, {1}},
        {"payment type: active and live, by creation", [] { return new PaymentTypeModel; },
         {{"payment_type", {{"id", 1}, {"is_active", 1}, {"created_at", 30}}},
          {"payment_type", {{"id", 2}, {"is_active", 1}, {"created_at", 10}}},
          {"payment_type", {{"id", 3}, {"is_active", 0}}},
          {"payment_type", {{"id", 4}, {"is_active", 1}, {"deleted_at", 9}}}},
         257, {2, 1}},
        {"order status: active, by id", [] { return new OrderStatusModel; },
         {{"order_status", {{"id", 2}, {"name", "b"}, {"is_active", 1}}},
          {"order_status", {{"id", 1}, {"name", "a"}, {"is_active", 1}}},
          {"order_status", {{"id", 3}, {"name", "c"}, {"is_active", 0}}}},
         257, {"a", "b"}},
        {"hall: live, oldest first", [] { return new HallModel; },
         {{"hall", {{"id", 1}, {"created_at", 20}}}, {"hall", {{"id", 2}, {"created_at", 10}}},
          {"hall", {{"id", 3}, {"deleted_at", 9}}}},
         257, {2, 1}},
        {"table: live", [] { return new TableModel; },
         {{"table", {{"id", 1}}}, {"table", {{"id", 2}, {"deleted_at", 9}}}}, 257, {1}},
        {"menu category: live with menu rows or a live child", [] { return new MenuCategoriesModel; },
         {{"menu_category", {{"id", 1}, {"sort_position", 3}}},
          {"menu_category", {{"id", 2}, {"sort_position", 1}}},
          {"menu_category", {{"id", 3}, {"parent_id", 2}, {"sort_position", 4}}},
          {"menu_category", {{"id", 4}, {"sort_position", 5}, {"deleted_at", 9}}},
          {"menu_category", {{"id", 5}, {"sort_position", 2}}},
          {"menu_category", {{"id", 6}, {"sort_position", 6}}},
          {"menu_category", {{"id", 7}, {"parent_id", 6}, {"deleted_at", 9}}},
          {"menu", {{"id", 1}, {"category_id", 1}, {"is_active", 1}}},
          {"menu", {{"id", 2}, {"category_id", 4}, {"is_active", 1}}},
          {"menu", {{"id", 3}, {"category_id", 5}, {"is_active", 0}, {"deleted_at", 9}}}},
         257, {2, 5, 1}},
        {"menu: active and live, by sort position", [] { return new MenuModel; },
         {{"menu", {{"id", 1}, {"is_active", 1}, {"sort_position", 2}}},
          {"menu", {{"id", 2}, {"is_active", 0}}},
          {"menu", {{"id", 3}, {"is_active", 1}, {"deleted_at", 9}}},
          {"menu", {{"id", 4}, {"is_active", 1}, {"sort_position", 1}}}},
         257, {4, 1}},
        {"barcode: every row", [] { return new BarcodeModel; },
         {{"barcode", {{"id", 1}}}, {"barcode", {{"id", 2}, {"deleted_at", 9}}}}, 257, {1, 2}},
        {"department: every row", [] { return new DepartmentModel; },
         {{"department", {{"id", 1}}}, {"department", {{"id", 2}, {"deleted_at", 9}}}}, 257, {1, 2}},
        {"legal entity: live, by id", [] { return new LegalEntityModel; },
         {{"legal_entity", {{"id", 2}}}, {"legal_entity", {{"id", 1}}},
          {"legal_entity", {{"id", 3}, {"deleted_at", 9}}}},
         257, {1, 2}},
        {"discount: every row, by id", [] { return new DiscountModel; },
         {{"discount", {{"id", 2}}}, {"discount", {{"id", 1}, {"deleted_at", 9}}}}, 257, {1, 2}},
        {"discount step: by id", [] { return new DiscountStepModel; },
         {{"discount_step", {{"id", 2}}}, {"discount_step", {{"id", 1}}}}, 257, {1, 2}},
        {"fiscal task: latest change first", [] { return new KktTaskModel; },
         {{"kkt_task", {{"uuid", "a"}, {"updated_at", 10}}}, {"kkt_task", {{"uuid", "b"}, {"updated_at", 30}}}}, 257,
         {"b", "a"}},
        {"fiscal task: a task to check on its register first, then latest change", [] { return new KktTaskModel; },
         {{"kkt_task", {{"uuid", "a"}, {"updated_at", 10}}},
          {"kkt_task", {{"uuid", "b"}, {"updated_at", 30}}},
          {"kkt_task", {{"uuid", "check"}, {"updated_at", 5}, {"error_code", -15}, {"is_completed", 0}}},
          {"kkt_task", {{"uuid", "checked"}, {"updated_at", 7}, {"error_code", -17}, {"is_completed", 0}}},
          {"kkt_task", {{"uuid", "recorded"}, {"updated_at", 6}, {"error_code", -15}, {"is_completed", 1}}}},
         257, {"check", "b", "a", "checked", "recorded"}},
        {"payment object: one per id, ascending", [] { return new KktPaymentObjectModel; },
         {{"kkt_payment_object", {{"id", 3}, {"system_code", "7"}}}, {"kkt_payment_object", {{"id", 1}}}}, 257,
         {1, 3}},
        {"recipe: every row, by id", [] { return new RecipeModel; },
         {{"recipe", {{"id", 2}}}, {"recipe", {{"id", 1}, {"deleted_at", 9}}}}, 257, {1, 2}},
        {"recipe change: every row, by id", [] { return new RecipeChangeModel; },
         {{"recipe_change", {{"id", 2}}}, {"recipe_change", {{"id", 1}, {"deleted_at", 9}}}}, 257, {1, 2}},
        {"recipe change option: every row, by id", [] { return new RecipeChangeToModel; },
         {{"recipe_change_to", {{"id", 2}}}, {"recipe_change_to", {{"id", 1}, {"deleted_at", 9}}}}, 257, {1, 2}},
        {"write-off reason: live, flags do not filter", [] { return new WarehouseWriteoffReasonModel; },
         {{"warehouse_writeoff_reason", {{"id", 2}, {"for_writeoff", 0}, {"for_receipt_item", 0}}},
          {"warehouse_writeoff_reason", {{"id", 1}}}, {"warehouse_writeoff_reason", {{"id", 3}, {"deleted_at", 9}}}},
         257, {1, 2}},
        {"marking log: never loads", [] { return new ChzLogModel; },
         {{"chz_logs", {{"req_id", "r"}, {"req_timestamp", QString::number(now)}}}}, 257, {}},
    };
    // In the second fiscal task case "check" leads with the oldest time, 5, because it has code
    // -15 and is not completed. "recorded" has the same code but is completed, and "checked" is
    // not completed but has another code, so both are sorted by time with the others: 30, 10, 7,
    // 6.
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<EntityModel> model(c.make());
        // Two cases use the same task uuids, so the rows of the previous case must be gone before
        // the next are put in.
        clear(c.rows);
        put(c.rows);
        // The marking log passes through here too: a model that loads no rows still has to emit a
        // reset, or this wait fails.
        load(*model);
        // Comparing lists checks order and length together. QVariant converts between number types
        // when it compares, so the exact type is left to RolesCarryTheirFieldsWithTheirTypes.
        EXPECT_EQ(column(*model, c.role), c.expected);
    }
}

// Screens refer to roles by name, so a renamed role breaks a binding without a compile error. The
// numbers are checked as well, which catches a role inserted in the middle that shifts the later
// ones.
TEST_F(ModelStoreTest, RoleNamesAreThoseTheScreensBind)
{
    struct Case {
        const char* name;
        std::function<EntityModel*()> make;
        QHash<int, QByteArray> names; // checked entries; an empty name: the role must have none
        int count;                    // how many names the model declares; -1: Qt's defaults
    };
    // Some entries demand a gap: for shifts 262 must have no name while 267 is closedAtRole.
    // Closing such a gap would move the roles behind it.
    const QList<Case> cases = {
        {"hall", [] { return new HallModel; }, {{257, "idRole"}, {259, "textRole"}}, 3},
        {"discount", [] { return new DiscountModel; },
         {{266, "forEntityRole"}, {267, "isActive"}, {273, "scheduleRole"}}, 17},
        {"legal entity", [] { return new LegalEntityModel; }, {{260, ""}, {266, "legalAdressRole"}}, 13},
        {"menu categories", [] { return new MenuCategoriesModel; }, {{257, "menuId"}, {264, "backgroundColor"}}, 12},
        {"order status", [] { return new OrderStatusModel; }, {{258, "textRole"}, {260, "activeRole"}}, 4},
        {"user", [] { return new UserModel; }, {{260, "usernameRole"}, {262, "rolenameRole"}}, 9},
        {"shift", [] { return new ShiftModel; }, {{262, ""}, {267, "closedAtRole"}}, 10},
        {"fiscal task", [] { return new KktTaskModel; },
         {{257, "uuid"}, {261, "jsonTask"}, {270, "isQueued"}, {271, "checkedBy"}, {272, "outcomeUnknown"},
          {273, "receiptRecorded"}}, 17},
        {"recipe change", [] { return new RecipeChangeModel; }, {{259, "priceRole"}}, 6},
        {"recipe change option", [] { return new RecipeChangeToModel; }, {{259, "recipeChangeUuidRole"}}, 7},
        {"table", [] { return new TableModel; }, {{266, "maxGuestRole"}}, 10},
        {"marking log", [] { return new ChzLogModel; }, {{260, "isSyncRole"}}, 4},
        {"menu", [] { return new MenuModel; }, {{257, ""}}, -1},
        {"payment object", [] { return new KktPaymentObjectModel; }, {{257, ""}}, -1},
    };
    // A minimal model that leaves roleNames() alone, used to obtain Qt's default names. The two
    // overrides are there because the base class declares them pure virtual.
    struct PlainModel : QAbstractListModel {
        int rowCount(const QModelIndex&) const override { return 0; }
        QVariant data(const QModelIndex&, int) const override { return {}; }
    };
    const QHash<int, QByteArray> defaults = PlainModel().roleNames();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<EntityModel> model(c.make());
        const QHash<int, QByteArray> names = model->roleNames();
        // value() returns an empty array for a missing key, so an empty expected name passes when
        // the role is absent.
        for (auto it = c.names.begin(); it != c.names.end(); ++it)
            EXPECT_EQ(names.value(it.key()), it.value()) << it.key();
        // The total catches names that were added or dropped outside the checked entries; for -1
        // the whole map must equal Qt's defaults.
        if (c.count >= 0)
            EXPECT_EQ(names.size(), c.count);
        else
            EXPECT_EQ(names, defaults);
    }
}

TEST_F(ModelStoreTest, LookupsAnswerFromTheLoadedRows)
{
    // The rows are built to compete. Users 1 and 4 share a PIN, 2 is deleted and 3 inactive. The
    // personal shift 9 outranks the general ones by number, and g8 is closed while g7 is open. Two
    // recipe changes have no id, which makes both read as id 0.
    put({{"user_general", {{"id", 1}, {"pin", "1111"}, {"updated_at", 5}, {"is_active", 1}}},
         {"user_general", {{"id", 2}, {"pin", "2222"}, {"deleted_at", 9}, {"is_active", 1}}},
         {"user_general", {{"id", 3}, {"pin", "3333"}, {"is_active", 0}}},
         {"user_general", {{"id", 4}, {"pin", "1111"}, {"is_active", 1}}},
         {"user_general", {{"id", 5}}},
         {"shift", {{"uuid", "p9"}, {"type", "personal"}, {"number", 9}}},
         {"shift", {{"uuid", "g8"}, {"type", "general"}, {"number", 8}, {"closed_at", 100}}},
         {"shift", {{"uuid", "g7"}, {"type", "general"}, {"number", 7}}},
         {"discount", {{"id", 1}, {"is_active", 1}}},
         {"discount", {{"id", 2}, {"is_active", 1}, {"deleted_at", 9}}},
         {"discount", {{"id", 3}, {"is_active", 0}}},
         {"legal_entity", {{"id", 1}, {"uuid", "le1"}}},
         {"kkt_task", {{"uuid", "t1"}, {"error_code", 4}}},
         {"recipe_change", {{"id", 1}, {"name", "first"}}},
         {"recipe_change", {{"name", "null id a"}}},
         {"recipe_change", {{"name", "null id b"}}}});
    UserModel users;
    ShiftModel shifts;
    DiscountModel discounts;
    LegalEntityModel entities;
    KktTaskModel tasks;
    RecipeChangeModel changes;
    for (EntityModel* model : QList<EntityModel*>{&users, &shifts, &discounts, &entities, &tasks, &changes})
        load(*model);

    struct PinCase {
        QString pin;
        int id; // 0: no user
    };
    // User 1 wins over user 4 for the shared PIN, so the first match counts. A trailing space or a
    // shorter text finds nobody: the PIN is neither trimmed nor matched by its beginning. The
    // empty text must not find a user without a PIN.
    const QList<PinCase> pins = {{"1111", 1}, {"2222", 0}, {"3333", 0}, {"1111 ", 0}, {"111", 0}, {"", 0}};
    for (const PinCase& c : pins)
        EXPECT_EQ(users.getByPin(c.pin).id, c.id) << c.pin.toStdString();
    EXPECT_EQ(users.getById(2).id, 2) << "deleted users stay listed";
    EXPECT_FALSE(users.getById(5).isValid()) << "users without a PIN are not loaded";
    EXPECT_EQ(users.getById(1).updated_at, 5);
    // Rows -1 and rowCount() lie just outside the range on both sides; the lookup returns an
    // invalid user for them.
    EXPECT_FALSE(users.getByRow(-1).isValid());
    EXPECT_FALSE(users.getByRow(users.rowCount()).isValid());
    EXPECT_EQ(users.data(users.index(0, 0), 260), QVariant(QString()));

    // p9 has a higher number but is personal, so it is passed over; g8 wins over the open g7
    // because 8 > 7.
    EXPECT_EQ(shifts.lastGeneralShift().uuid, QStringLiteral("g8")) << "closed or not, the highest number";
    // A model that was not loaded answers with an empty shift, so callers can test the uuid.
    EXPECT_TRUE(ShiftModel().lastGeneralShift().uuid.isEmpty());

    EXPECT_TRUE(discounts.getById(1).isValid());
    EXPECT_FALSE(discounts.getById(2).isValid()) << "deleted discounts never apply";
    EXPECT_FALSE(discounts.getById(3).isValid()) << "inactive discounts never apply";
    // The lookup hides discounts 2 and 3, but the list still holds the three rows. Row 1 is
    // discount 2, sorted by id, and still shows its deletion time.
    EXPECT_EQ(discounts.rowCount(), 3);
    EXPECT_EQ(discounts.data(discounts.index(1, 0), 272), QVariant(qlonglong(9)));

    EXPECT_EQ(entities.getByUuid(QStringLiteral("le1")).id, 1);
    // The uuid is compared with case.
    EXPECT_FALSE(entities.getByUuid(QStringLiteral("LE1")).isValid());
    EXPECT_EQ(entities.getByRow(0).uuid, QStringLiteral("le1"));

    EXPECT_EQ(tasks.getByUuid(QStringLiteral("t1")).error_code, 4);
    EXPECT_TRUE(tasks.getByUuid(QStringLiteral("t2")).uuid.isEmpty());

    EXPECT_EQ(changes.getById(1).name, QStringLiteral("first"));
    // Here the later row wins, the opposite of the PIN lookup above. Both rows stay in the list,
    // which is why the count is 3.
    EXPECT_EQ(changes.getById(0).name, QStringLiteral("null id b")) << "of two rows reading as one id, the later";
    EXPECT_EQ(changes.rowCount(), 3);
    // The lookup must still answer after a clean-up, without another load.
    changes.removeOldEntity().waitForFinished();
    EXPECT_EQ(changes.getById(1).name, QStringLiteral("first"));
}

// A task a person checked names the person who decided, whoever made the
// task: by name where the stored text gives the id, and in a role of its
// own; other rows are left as stored.
TEST_F(ModelStoreTest, ACheckedTaskNamesWhoCheckedIt)
{
    const QString byId = QStringLiteral("Проверено: Документ на кассе есть; сверено (пользователь 4)");
    // The update times fall from 6 to 1, which fixes the row order that the expected texts below
    // follow. In the second task the creator, 2, differs from the person named at the end, 4, so
    // taking the name from created_by would give the wrong one.
    put({{"user_general", {{"id", 4}, {"pin", "4444"}, {"firstname", "Анна"}, {"lastname", "Иванова"}, {"is_active", 1}}},
         {"user_general", {{"id", 2}, {"pin", "2222"}, {"firstname", "Пётр"}, {"lastname", "Смирнов"}, {"is_active", 1}}},
         {"kkt_task", {{"uuid", "checked"}, {"updated_at", 6}, {"error_code", -17}, {"created_by", 4},
                       {"error_message", byId}}},
         {"kkt_task", {{"uuid", "made by another"}, {"updated_at", 5}, {"error_code", -17}, {"created_by", 2},
                       {"error_message", "Проверено: Документа на кассе нет; чек (пользователь 2) не найден "
                                         "(пользователь 4); данные задания в очереди не прочитаны (x)"}}},
         {"kkt_task", {{"uuid", "unknown"}, {"updated_at", 3}, {"error_code", -17}, {"created_by", 4},
                       {"error_message", "Проверено: сверено (пользователь 9)"}}},
         {"kkt_task", {{"uuid", "no id"}, {"updated_at", 2}, {"error_code", -17}, {"created_by", 4},
                       {"error_message", "Проверено: сверено"}}},
         {"kkt_task", {{"uuid", "failed"}, {"updated_at", 1}, {"error_code", 4}, {"created_by", 4},
                       {"error_message", "пользователь 4"}}}});
    UserModel users;
    KktTaskModel tasks;
    // The task model resolves ids through this user model, so `users` is declared first and
    // outlives it, and is loaded before the tasks are.
    tasks.setUsers(&users);
    load(users);
    load(tasks);
    ASSERT_EQ(tasks.rowCount(), 5);
    // Converted to std::string so that a failed comparison prints readable text, and so that it
    // compares by content with the expected C strings.
    const auto value = [&](int row, int role) { return tasks.data(tasks.index(row, 0), role).toString().toStdString(); };
    // The second row holds two ids in the same wording. The 2 inside the sentence stays a number
    // and the 4 in the closing remark becomes a name, although more text follows it. The name is
    // put together as last name, then first name.
    const struct
    {
        const char* checkedBy;
        const char* text;
    } rows[] = {
        {"Иванова Анна", "Проверено: Документ на кассе есть; сверено (пользователь Иванова Анна)"},
        {"Иванова Анна", "Проверено: Документа на кассе нет; чек (пользователь 2) не найден "
                         "(пользователь Иванова Анна); данные задания в очереди не прочитаны (x)"},
        {"", "Проверено: сверено (пользователь 9)"}, // a user the terminal does not know
        {"", "Проверено: сверено"},
        {"", "пользователь 4"}, // only a checked task names a person
    };
    // The ASSERT on rowCount() above protects this fixed bound: with another number of rows the
    // test has already stopped.
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(value(row, KktTaskModel::CheckedByRole), rows[row].checkedBy);
        EXPECT_EQ(value(row, KktTaskModel::ErrorMessageRole), rows[row].text);
    }
}

TEST_F(ModelStoreTest, RolesCarryTheirFieldsWithTheirTypes)
{
    put({{"table", {{"id", 1}, {"x", 1.5}, {"max_guests", 4}}},
         {"menu", {{"id", 1}, {"is_active", 1}, {"price", 250}}},
         {"order_status", {{"id", 1}, {"title", "Ready"}, {"is_active", 1}}}});
    TableModel tables;
    MenuModel menu;
    OrderStatusModel statuses;
    for (EntityModel* model : QList<EntityModel*>{&tables, &menu, &statuses})
        load(*model);
    struct Case {
        QAbstractItemModel* model;
        int role;
        QVariant expected;
    };
    // Besides filled fields the list asks for role numbers that must give an invalid QVariant,
    // such as 267 for tables and 289 for the menu. The flag of an order status is stored as 1 and
    // must come out as a bool.
    const QList<Case> cases = {
        {&tables, 261, QVariant(1.5)},      {&tables, 266, QVariant(4)},  {&tables, 267, QVariant()},
        {&menu, 261, QVariant(QStringLiteral("menu"))}, {&menu, 264, QVariant(250)}, {&menu, 267, QVariant()},
        {&menu, 289, QVariant()},           {&statuses, 258, QVariant(QStringLiteral("Ready"))},
        {&statuses, 260, QVariant(true)},   {&statuses, 261, QVariant()},
    };
    for (const Case& c : cases) {
        const QVariant value = c.model->data(c.model->index(0, 0), c.role);
        EXPECT_EQ(value, c.expected) << c.role;
        // Needed next to the comparison above, which treats an int 4 and a 64-bit 4 as equal.
        // Screens may handle the two differently.
        EXPECT_EQ(value.metaType(), c.expected.metaType()) << c.role;
    }
}

TEST_F(ModelStoreTest, CleanUpsDeleteOnlyWhatNothingNeeds)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // 40 days of 86400 seconds, which is beyond the 30 days that the age-based cases pass.
    const qint64 old = now - 40 * 86400;
    struct Case {
        const char* name;
        std::function<EntityModel*()> make;
        // Passed to removeOldEntity() as it is. Rows marked with a deleted_at of 9 lie seconds
        // after the epoch, so they are old enough for the 90 days of the table case as well.
        int day;
        QList<Row> rows;
        const char* survivors; // SQL giving the keys left, in order
        QVariantList expected;
    };
    // Several cases add a referring row that names nothing, such as {"order", {}}. Where that
    // column is NULL, a plain NOT IN over it would yield NULL for unlisted keys and delete
    // nothing. A referring row counts even if deleted: department 1 stays for a deleted menu row.
    // Among shifts g5 gives way to g6 and, for user 7, p1 to p2; o1 stays because it is open. The
    // task "null" has no update time, so no age comparison selects it.
    const QList<Case> cases = {
        {"department named by a menu row stays", [] { return new DepartmentModel; }, 0,
         {{"department", {{"id", 1}, {"deleted_at", 9}}}, {"department", {{"id", 2}, {"deleted_at", 9}}},
          {"department", {{"id", 3}}}, {"menu", {{"id", 1}, {"department_id", 1}, {"deleted_at", 9}}},
          {"menu", {{"id", 2}}}},
         "SELECT id FROM department ORDER BY id", {1, 3}},
        {"hall named by a table stays", [] { return new HallModel; }, 0,
         {{"hall", {{"uuid", "h1"}, {"deleted_at", 9}}}, {"hall", {{"uuid", "h2"}, {"deleted_at", 9}}},
          {"table", {{"hall_uuid", "h1"}}}, {"table", {{"id", 5}}}},
         "SELECT uuid FROM hall ORDER BY uuid", {"h1"}},
        {"table named by an order stays", [] { return new TableModel; }, 90,
         {{"table", {{"uuid", "t1"}, {"deleted_at", 9}}}, {"table", {{"uuid", "t2"}, {"deleted_at", 9}}},
          {"order", {{"table_uuid", "t1"}}}, {"order", {}}},
         "SELECT uuid FROM `table` ORDER BY uuid", {"t1"}},
        {"user who created rows stays", [] { return new UserModel; }, 30,
         {{"user_general", {{"id", 1}, {"deleted_at", 9}}}, {"user_general", {{"id", 2}, {"deleted_at", 9}}},
          {"user_general", {{"id", 3}, {"deleted_at", 9}}}, {"user_general", {{"id", 4}}},
          {"shift_transaction", {{"created_by", 1}}}, {"receipt_payment", {{"created_by", 2}}},
          {"receipt", {}}},
         "SELECT id FROM user_general ORDER BY id", {1, 2, 4}},
        {"discount named by a step stays", [] { return new DiscountModel; }, 0,
         {{"discount", {{"id", 1}, {"deleted_at", 9}}}, {"discount", {{"id", 2}, {"deleted_at", 9}}},
          {"discount_step", {{"discount_id", 1}}}, {"receipt_item", {}}},
         "SELECT id FROM discount ORDER BY id", {1}},
        {"every deleted step goes", [] { return new DiscountStepModel; }, 0,
         {{"discount_step", {{"id", 1}, {"deleted_at", 9}}}, {"discount_step", {{"id", 2}}}},
         "SELECT id FROM discount_step", {2}},
        {"menu item named by a receipt item stays", [] { return new MenuModel; }, 0,
         {{"menu", {{"id", 1}, {"deleted_at", 9}}}, {"menu", {{"id", 2}, {"deleted_at", 9}}}, {"menu", {{"id", 3}}},
          {"receipt_item", {{"menu_id", 1}}}, {"receipt_item", {}}},
         "SELECT id FROM menu ORDER BY id", {1, 3}},
        {"legal entity named by a receipt stays", [] { return new LegalEntityModel; }, 0,
         {{"legal_entity", {{"uuid", "a"}, {"deleted_at", 9}}}, {"legal_entity", {{"uuid", "b"}, {"deleted_at", 9}}},
          {"receipt", {{"legal_entity_uuid", "a"}}}, {"receipt", {}}},
         "SELECT uuid FROM legal_entity", {"a"}},
        {"shifts: the newest of each kind stay, open ones too", [] { return new ShiftModel; }, 30,
         {{"shift", {{"uuid", "g5"}, {"type", "general"}, {"number", 5}, {"closed_at", old}}},
          {"shift", {{"uuid", "g6"}, {"type", "general"}, {"number", 6}, {"closed_at", old}}},
          {"shift", {{"uuid", "p1"}, {"type", "personal"}, {"number", 1}, {"user_id", 7}, {"closed_at", old}}},
          {"shift", {{"uuid", "p2"}, {"type", "personal"}, {"number", 2}, {"user_id", 7}, {"closed_at", old}}},
          {"shift", {{"uuid", "p3"}, {"type", "personal"}, {"number", 1}, {"user_id", 8}, {"closed_at", now}}},
          {"shift", {{"uuid", "o1"}, {"type", "personal"}, {"number", 0}, {"user_id", 8}}}},
         "SELECT uuid FROM shift ORDER BY uuid", {"g6", "o1", "p2", "p3"}},
        {"completed fiscal tasks older than the days go; tasks that have not run stay",
         [] { return new KktTaskModel; }, 30,
         {{"kkt_task", {{"uuid", "old"}, {"updated_at", old}, {"is_completed", 1}}},
          {"kkt_task", {{"uuid", "old-pending"}, {"updated_at", old}, {"is_completed", 0}}},
          {"kkt_task", {{"uuid", "new"}, {"updated_at", now}, {"is_completed", 1}}},
          {"kkt_task", {{"uuid", "null"}, {"is_completed", 1}}}},
         "SELECT uuid FROM kkt_task ORDER BY uuid", {"new", "null", "old-pending"}},
        {"marking log rows older than the days go", [] { return new ChzLogModel; }, 30,
         {{"chz_logs", {{"req_id", "old"}, {"req_timestamp", QString::number(old)}}},
          {"chz_logs", {{"req_id", "new"}, {"req_timestamp", QString::number(now)}}}},
         "SELECT req_id FROM chz_logs", {"new"}},
        {"order statuses have no clean-up", [] { return new OrderStatusModel; }, 0,
         {{"order_status", {{"id", 1}, {"is_active", 0}}}}, "SELECT id FROM order_status", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear(c.rows);
        put(c.rows);
        // Made but not loaded, so the clean-up has to work from the tables and cannot rely on rows
        // held in memory.
        std::unique_ptr<EntityModel> model(c.make());
        LogCapture log;
        model->removeOldEntity(c.day).waitForFinished();
        // A clean-up that fails may report this in the log and still end its future normally, so
        // waiting alone would not reveal a broken statement.
        EXPECT_TRUE(log.lines().isEmpty()) << log.messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(stored(QString::fromLatin1(c.survivors)), c.expected);
        EXPECT_EQ(model->rowCount(), 0) << "a clean-up never loads";
    }
}

// Takes one loaded menu through overwrite, removal, append and a failed write. rows() is read
// straight after each future, while rowCount() is waited for, because the views' copy may follow
// later.
TEST_F(ModelStoreTest, MenuInsertWritesAndMergesTheItem)
{
    put({{"menu", {{"id", 1}, {"is_active", 1}, {"sort_position", 1}}},
         {"menu", {{"id", 2}, {"is_active", 1}, {"sort_position", 2}, {"name", "B"}}},
         {"menu", {{"id", 3}, {"is_active", 1}, {"sort_position", 3}}}});
    MenuModel menu;
    load(menu);

    Menu changed = menu.getById(2);
    changed.name = QStringLiteral("B2");
    // 9 is beyond the 3 of the last item, so sorting again would move this one to the end. The
    // check of rows().at(1) shows that a merge keeps its place until the next load.
    changed.sort_position = 9;
    menu.insert(changed).waitForFinished();
    EXPECT_EQ(menu.rows().at(1).name, QStringLiteral("B2")) << "overwritten in place";
    EXPECT_EQ(stored(QStringLiteral("SELECT name FROM menu WHERE id = 2")), QVariantList{"B2"});

    Menu removed = menu.getById(2);
    // Setting the deletion time takes the item out of the loaded rows, while its row stays in the
    // table with the value 50.
    removed.deleted_at = 50;
    menu.insert(removed).waitForFinished();
    EXPECT_FALSE(menu.getById(2).isValid());
    EXPECT_EQ(menu.getById(3).id, 3);
    EXPECT_EQ(menu.rows().size(), 2);
    EXPECT_EQ(stored(QStringLiteral("SELECT deleted_at FROM menu WHERE id = 2")), QVariantList{50});

    // With item 2 gone, items 1 and 3 are left, so appending this one gives the 3 rows expected
    // below.
    Menu added;
    added.id = 10;
    added.uuid = QStringLiteral("m10");
    added.name = QStringLiteral("new");
    menu.insert(added).waitForFinished();
    EXPECT_EQ(menu.rows().last().id, 10) << "an unknown item is appended, whatever its flags";
    ASSERT_TRUE(waitFor([&] { return menu.rowCount() == 3; }));

    // Without the table the write fails. The merge must come after a successful write, otherwise
    // item 11 would appear on screens and vanish with the next load.
    store.exec(QStringLiteral("DROP TABLE menu"));
    LogCapture log;
    Menu lost;
    lost.id = 11;
    lost.name = QStringLiteral("lost");
    EXPECT_THROW(menu.insert(lost).waitForFinished(), AppException);
    EXPECT_FALSE(menu.getById(11).isValid()) << "an item that was not written is not shown";
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().message.startsWith(QStringLiteral("[MODEL][MENU] op=save status=error msg=\"")));
}

TEST_F(ModelStoreTest, ShiftInsertWritesOneStatementAndMergesInOrder)
{
    // A general shift with the lowest number, so the shifts added next belong in front of it, and
    // a later merge can change its type.
    put({{"shift", {{"uuid", "c"}, {"type", "general"}, {"number", 1}, {"created_at", 1}}}});
    ShiftModel shifts;
    load(shifts);
    auto shift = [](const char* uuid, int number) {
        Shift s;
        s.uuid = QString::fromLatin1(uuid);
        s.type = Shift::PERSONAL_TYPE;
        s.number = number;
        s.created_at = 10;
        return s;
    };
    // The shifts arrive in ascending order, 2 then 3, and are merged highest first as the load
    // sorts them: b (3), a (2), c (1).
    shifts.insert(QList<Shift>{shift("a", 2), shift("b", 3)}).waitForFinished();
    QStringList order;
    for (const Shift& s : shifts.rows())
        order << s.uuid;
    EXPECT_EQ(order, QStringList({"b", "a", "c"}));
    EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM shift")), QVariantList{3});

    // With number 8 this shift would come first if the list were sorted again; it stays at index
    // 2. Its type is replaced too, so no general shift is left and the lookup returns an empty
    // one.
    shifts.insert(shift("c", 8)).waitForFinished();
    EXPECT_EQ(shifts.rows().at(2).number, 8) << "a known shift keeps its place";
    EXPECT_EQ(shifts.lastGeneralShift().uuid, QString()) << "the merged shift is personal now";
    // An empty list gives a future that is already finished, so there is no need to wait for it.
    EXPECT_TRUE(shifts.insert(QList<Shift>()).isFinished());
    ASSERT_TRUE(waitFor([&] { return shifts.rowCount() == 3; }));
}

// This model writes its table but keeps no rows, so its results are read with SQL and its resets
// are counted by hand.
TEST_F(ModelStoreTest, MarkingLogWritesRowsAndNeverHoldsAny)
{
    ChzLogModel model;
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    // The argument makes no difference to the result. The reset is checked without waiting, which
    // holds because update() is called on the model's own thread here.
    EXPECT_TRUE(model.update(QStringLiteral("x")).isFinished());
    EXPECT_EQ(resets, 1) << "on the model's thread the reset comes at once";

    ChzLog log;
    log.req_id = QStringLiteral("r1");
    log.req_timestamp = QStringLiteral("1700000000");
    log.code = QStringLiteral("010");
    model.insert(log).waitForFinished();
    EXPECT_EQ(stored(QStringLiteral("SELECT code FROM chz_logs WHERE req_id = 'r1'")), QVariantList{"010"});
    // A second insert with the same req_id fails instead of overwriting, unlike the menu and shift
    // inserts. The stored code must still be "010".
    log.code = QStringLiteral("changed");
    EXPECT_THROW(model.insert(log).waitForFinished(), AppException) << "req_id is the key";
    EXPECT_EQ(stored(QStringLiteral("SELECT code FROM chz_logs")), QVariantList{"010"});
    // The first reset came from update(), the second from the inserts. Even then the model reports
    // no rows.
    ASSERT_TRUE(waitFor([&] { return resets == 2; }));
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(ModelStoreTest, PromoImagesArePublishedAsOneObject)
{
    // p1 is published although it is inactive, so is_active does not filter. p2 is not meant for
    // the order screen and the third row has an empty uuid; both are left out, which leaves one
    // image.
    put({{"promo_image", {{"uuid", "p1"}, {"is_order_screen", 1}, {"is_active", 0}}},
         {"promo_image", {{"uuid", "p2"}, {"is_order_screen", 0}}},
         {"promo_image", {{"uuid", ""}, {"is_order_screen", 1}}}});
    PromoImageModel model;
    QList<QJsonObject> published;
    // A direct connection fills the list while the signal is being emitted, so it can be read once
    // the future has finished, without running the event loop.
    QObject::connect(&model, &PromoImageModel::updated, &model,
                     [&](const QJsonObject& images) { published << images; }, Qt::DirectConnection);
    model.update().waitForFinished();
    ASSERT_EQ(published.size(), 1);
    const QJsonArray images = published.first().value(QStringLiteral("promo_images")).toArray();
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images.first().toObject().value(QStringLiteral("uuid")).toString(), QStringLiteral("p1"));

    store.exec(QStringLiteral("DROP TABLE promo_image"));
    LogCapture log;
    // A failed load reaches the caller through the future alone: nothing is published, so
    // receivers keep the images they have, and no line is logged, unlike the failed menu insert.
    EXPECT_THROW(model.update().waitForFinished(), AppException);
    EXPECT_EQ(published.size(), 1);
    EXPECT_TRUE(log.lines().isEmpty());
}
