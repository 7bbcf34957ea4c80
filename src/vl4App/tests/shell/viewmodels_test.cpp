// The SQL view models against the kitchen fixture: roles, names, grouping
// per department and per order, filters and lookups.
#include "shelltestsupport.h"

#include "pages/departamentpage/models/departmentsviewmodel.h"
#include "pages/departamentpage/models/filtereddepartmentitemviewmodel.h"
#include "pages/departamentpage/models/sqldeparmentitemsmodel.h"
#include "pages/orderspage/models/sqlorderitemsmodel.h"
#include "pages/orderspage/models/sqlordersviewmodel.h"
#include "pages/receiptitemspage/models/sqlreceiptitemsmodel.h"
#include "pages/receiptitemspage/models/sqlrecipechangemodel.h"
#include "pages/recipepage/models/recipeitemsmodel.h"
#include "pages/recipepage/models/recipewithrecipechangemodel.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>

namespace {

// Reads the role in column 0 of every row and keeps the row order, so comparing two results checks
// order as well as content. Numbers become text, and an invalid value becomes an empty string, so
// the list has one entry for each row.
QStringList column(const QAbstractItemModel& model, int role)
{
    // Callers that only care about which values occur sort the result or turn it into a set
    // themselves.
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values << model.data(model.index(row, 0), role).toString();
    return values;
}

// The base of the tests that need data. gtest builds a new fixture object for each test and each
// parameter, so a test may change the terminal, the shift or the tables through its own store and
// env. The parameterised fixtures below add WithParamInterface to reuse SetUp() and load().
class ViewModelsTest : public ::testing::Test
{
protected:
    // The kitchen is filled and the shift opened before a test body makes its first model. No
    // terminal setting is made here: tests that never call setTerminal() run with grouping on, as
    // the merged quantity 2 of the soup shows.
    void SetUp() override
    {
        store.fillKitchen();
        ShellStore::openShift(env);
    }

    // Brings a model to a finished, successful load. A fatal assertion here leaves load() but not
    // the calling test, so after a failure the caller's own checks still run and may fail as well.
    template <class Model>
    void load(Model& model)
    {
        // A model that has already started a query by itself is not asked for another one; it is
        // just waited for.
        if (model.queriesStarted() == 0)
            model.update();
        // Settling only means that the loading has ended: it also succeeds after a failed query,
        // as the recipe test with the renamed table shows. That is why lastLoadFailed() is checked
        // separately.
        ASSERT_TRUE(settle(model));
        ASSERT_FALSE(model.lastLoadFailed());
    }

    // Declared before env, so the store is built first and destroyed last. Models are locals of
    // the test bodies and are gone before either of them.
    ShellStore store;
    AppEnv env;
};

// --- role names and ids -----------------------------------------------------

struct RoleCase
{
    // Becomes part of the gtest test name through the generator at the end of the table, so it has
    // to be unique there and made of letters, digits and underscores.
    const char* name;
    // Returns a new model that the test takes into a unique_ptr. Entries whose model needs no
    // environment ignore the argument.
    std::function<QAbstractItemModel*(AppEnv*)> make;
    // The id expected for names[0]; names[i] is expected at first + i. Most models start at 257,
    // one above Qt::UserRole, so for "departments" idRole is 257 and itemReadyCountRole is 263.
    // The two recipe models start at 0.
    int first;
    QList<QByteArray> names; // in id order from `first`
};

// Stands apart from ViewModelsTest on purpose of its check: with no kitchen and no open shift, the
// role names must be available from a model that has loaded nothing.
class RoleNamesTest : public ::testing::TestWithParam<RoleCase>
{
};

TEST_P(RoleNamesTest, IdsAndNames)
{
    // Declared before the model, which holds a pointer to it, so the model is destroyed first.
    AppEnv env;
    std::unique_ptr<QAbstractItemModel> model(GetParam().make(&env));
    const QHash<int, QByteArray> roles = model->roleNames();
    // The sizes are compared first and fatally. With equal sizes and every expected id matched in
    // the loop, the model cannot have a role that the table does not list. A gap in the ids shows
    // up too, because value() gives an empty name for a missing key.
    ASSERT_EQ(roles.size(), GetParam().names.size());
    for (int i = 0; i < GetParam().names.size(); ++i)
        EXPECT_EQ(roles.value(GetParam().first + i), GetParam().names[i]) << "role " << GetParam().first + i;
}

// A role added in the middle of a model's ids shifts all the later ones, so its name must be
// inserted here at the same place, not appended.
INSTANTIATE_TEST_SUITE_P(
    Models, RoleNamesTest,
    ::testing::Values(
        RoleCase{"departments", [](AppEnv* e) -> QAbstractItemModel* { return new DepartmentsViewModel(e); }, 257,
                 {"idRole", "nameRole", "colorRole", "itemModelRole", "itemPrepareCountRole",
                  "itemPendingCountRole", "itemReadyCountRole"}},
        RoleCase{"department_items",
                 [](AppEnv* e) -> QAbstractItemModel* { return new SqlDeparmentItemsModel(1, e); }, 257,
                 {"uuidRole", "menuNameRole", "statusRole", "departmentIdRole", "isPaidRole", "departmentColorRole",
                  "quantityRole", "createdAtRole", "measurementRole", "isItemDeletedRole", "commentRole"}},
        RoleCase{"orders", [](AppEnv* e) -> QAbstractItemModel* { return new SqlOrdersViewModel(e); }, 257,
                 {"uuidRole", "numberRole", "openDateRole", "tableNameRole", "hallNameRole", "userFirstNameRole",
                  "userLastNameRole", "statusNameRole", "itemCountRole", "itemCountReadyRole", "canFinishRole",
                  "itemModelRole", "commentRole"}},
        RoleCase{"order_items", [](AppEnv* e) -> QAbstractItemModel* { return new SqlOrderItemsModel(e, "o1"); },
                 257,
                 {"uuidRole", "quantityRole", "createdAtRole", "menuNameRole", "departmentColorRole", "statusRole",
                  "measurementRole", "commentRole", "recipeChangeModelRole", "isItemDeletedRole"}},
        RoleCase{"recipe_changes",
                 [](AppEnv* e) -> QAbstractItemModel* { return new SqlRecipeChangeModel("i10", e); }, 257,
                 {"receiptItemUuidRole", "nameRole", "quantityRole"}},
        RoleCase{"receipt_items", [](AppEnv* e) -> QAbstractItemModel* { return new SqlReceiptItemsModel(e); }, 257,
                 {"uuidRole", "createdAtRole", "orderCreatedAtRole", "commentRole", "menuNameRole", "menuImageRole",
                  "menuIconRole", "orderNumberRole", "tableNameRole", "hallNameRole", "userFirstNameRole",
                  "userLastNameRole", "quantityRole", "statusRole", "isHasRecipeRole", "recipeChangeModelRole",
                  "measurementRole", "receiptUuidRole", "menuIdRole", "isItemDeletedRole"}},
        RoleCase{"recipe_items", [](AppEnv*) -> QAbstractItemModel* { return new RecipeItemsModel(0); }, 0,
                 {"nomenclatureNameRole", "prepareDescriptionRole", "quantityWriteoffRole", "quantityGrossRole",
                  "quantityNetRole", "coldPercentRole", "hotPercentRole", "quantityRole", "minQuantityInRole",
                  "stepQuantityInRole"}},
        RoleCase{"recipe_lines", [](AppEnv*) -> QAbstractItemModel* { return new RecipeWithRecipeChangeModel(); }, 0,
                 {"nomenclatureNameRole", "nomenclatureIdRole", "recipeNameRole", "recipeIdRole",
                  "processDescriptionRole", "quantityRole", "recipeItemModelRole"}}),
    [](const ::testing::TestParamInfo<RoleCase>& info) { return std::string(info.param.name); });

// --- departments ------------------------------------------------------------

struct CountCase
{
    const char* name;
    bool showUnpaid;
    // An empty list means no restriction: "all_paid" shows all three departments. The order given
    // here does not matter for the result, since {3, 1} still lists 1 before 3.
    QList<int> departments;
    // The order is pending, preparing, ready, which differs from the order of the role ids, where
    // the preparing count comes first.
    QStringList rows; // "id name pending/preparing/ready"
};

class DepartmentCountsTest : public ViewModelsTest, public ::testing::WithParamInterface<CountCase>
{
};

// Counts are of items, not of merged rows or quantities. Grouping is on here, yet Hot has 10
// pending items, while its grouped list has 9 pending rows because i1 and i2 merge. With unpaid
// orders the pending count goes from 10 to 11.
TEST_P(DepartmentCountsTest, Counts)
{
    // Set before the model is made, so its first load already reads the section under test.
    ShellStore::setTerminal(env, true, GetParam().showUnpaid, GetParam().departments);
    DepartmentsViewModel model(&env);
    load(model);
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        // Chained arg() calls fill the lowest marker still left, so the calls must stay in the
        // order of the format.
        rows << QStringLiteral("%1 %2 %3/%4/%5")
                    .arg(model.data(index, DepartmentsViewModel::IdRole).toInt())
                    .arg(model.data(index, DepartmentsViewModel::NameRole).toString())
                    .arg(model.data(index, DepartmentsViewModel::ItemPendingCountRole).toInt())
                    .arg(model.data(index, DepartmentsViewModel::ItemPrepareCountRole).toInt())
                    .arg(model.data(index, DepartmentsViewModel::ItemReadyCountRole).toInt());
    }
    EXPECT_EQ(rows, GetParam().rows);
}

// Hot: the items of o1 (given, unpaid, deleted and other-shift orders, items
// not in work and returned items do not count). Cold: a ready item, a deleted
// pending item, the item of a return receipt and the item of the order without
// a status. Bar: nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, DepartmentCountsTest,
    ::testing::Values(CountCase{"all_paid", false, {}, {"1 Hot 10/1/0", "2 Cold 3/0/1", "3 Bar 0/0/0"}},
                      CountCase{"unpaid_too", true, {}, {"1 Hot 11/1/0", "2 Cold 3/0/1", "3 Bar 0/0/0"}},
                      CountCase{"terminal_departments", false, {3, 1}, {"1 Hot 10/1/0", "3 Bar 0/0/0"}}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

// A change of the terminal's section (its departments, which orders it
// shows, its grouping) made in the cloud comes with a sync: every list of
// the work pages follows it as it changes, to the rows a list made afresh
// with the new section reads.
TEST_F(ViewModelsTest, TheWorkListsFollowTheTerminalsSectionAsItChanges)
{
    // The factories return ViewModelBase because the test needs update() and settle() besides the
    // item model interface. The role has to come from the same model as the factory, since the
    // role ids of the models overlap. The names serve only as trace text, so blanks are fine in
    // them.
    const struct
    {
        const char* name;
        std::function<ViewModelBase*(AppEnv*)> make;
        int role;
    } lists[] = {
        {"departments", [](AppEnv* e) -> ViewModelBase* { return new DepartmentsViewModel(e); },
         DepartmentsViewModel::IdRole},
        {"orders", [](AppEnv* e) -> ViewModelBase* { return new SqlOrdersViewModel(e); }, SqlOrdersViewModel::UuidRole},
        {"order items", [](AppEnv* e) -> ViewModelBase* { return new SqlOrderItemsModel(e, QStringLiteral("o1")); },
         SqlOrderItemsModel::UuidRole},
        {"receipt items", [](AppEnv* e) -> ViewModelBase* { return new SqlReceiptItemsModel(e); },
         SqlReceiptItemsModel::UuidRole},
        {"department items", [](AppEnv* e) -> ViewModelBase* { return new SqlDeparmentItemsModel(1, e); },
         SqlDeparmentItemsModel::UuidRole},
    };
    // The steps differ from one another in departments, and the third also in grouping and unpaid
    // orders. The last equals the first, so a list must also find its way back to rows it has
    // shown before.
    const struct
    {
        bool grouped;
        bool showUnpaid;
        QList<int> departments;
    } sections[] = {{true, false, {2}}, {true, false, {1, 3}}, {false, true, {}}, {true, false, {2}}};
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        // Puts the terminal back to the first section, because the previous list left it at the
        // last one. The first round of the inner loop therefore sets the same section again, and
        // the list has to stay right through that too.
        ShellStore::setTerminal(env, sections[0].grouped, sections[0].showUnpaid, sections[0].departments);
        std::unique_ptr<ViewModelBase> shown(list.make(&env));
        // The only explicit update() of the shown list. In the loop below nothing asks it to
        // reload, so it can match the fresh one only by reacting to the terminal's change itself.
        shown->update();
        ASSERT_TRUE(settle(*shown));
        for (const auto& section : sections) {
            SCOPED_TRACE(QStringLiteral("%1 departments").arg(section.departments.size()).toStdString());
            ShellStore::setTerminal(env, section.grouped, section.showUnpaid, section.departments);
            // Made after the section is set, so it has never seen the earlier one and serves as
            // the expected result. Just the ids and their order are compared, not the other roles.
            std::unique_ptr<ViewModelBase> fresh(list.make(&env));
            fresh->update();
            ASSERT_TRUE(settle(*fresh));
            ASSERT_TRUE(settle(*shown));
            EXPECT_EQ(column(*shown, list.role), column(*fresh, list.role));
        }
    }
}

TEST_F(ViewModelsTest, DepartmentCardFiltersItsItemsByStatus)
{
    DepartmentsViewModel model(&env);
    load(model);
    // Row 0 is Hot, department 1. The role hands out a filter over that department's items rather
    // than the items themselves.
    auto* filtered = model.data(model.index(0), DepartmentsViewModel::ItemModelRole)
                         .value<FilteredDepartmentItemViewModel*>();
    ASSERT_NE(filtered, nullptr);
    // The filter can only show rows that its item list has loaded, so that list is settled before
    // anything is counted.
    ASSERT_TRUE(settle(*model.itemModel(1)));
    EXPECT_EQ(filtered->rowCount(), 9); // grouped pending rows of Hot
    // No status has been chosen yet, so this shows that a new filter starts with pending items.
    // The set reduces the nine statuses to the distinct ones; an empty list would give an empty
    // set and fail.
    const QStringList statuses = column(*filtered, SqlDeparmentItemsModel::StatusRole);
    EXPECT_EQ(QSet<QString>(statuses.begin(), statuses.end()), QSet<QString>{QStringLiteral("pending")});
    // A new status replaces the old one instead of narrowing it, and takes effect at once with no
    // settling in between. The results agree with the counts of Hot, 10/1/0: one preparing item,
    // i3, and none ready.
    filtered->filterByItemStatus(QStringLiteral("preparing"));
    EXPECT_EQ(column(*filtered, SqlDeparmentItemsModel::UuidRole), QStringList{QStringLiteral("i3")});
    filtered->filterByItemStatus(QStringLiteral("ready"));
    EXPECT_EQ(filtered->rowCount(), 0);
}

// --- department items and order items: grouping ----------------------------

struct GroupCase
{
    const char* name;
    bool grouped;
    // Quantities are printed by arg() in its short form, so 2.0 reads "2" and 0.5 stays "0.5".
    QStringList rows; // "uuid quantity" in order (the first uuid of a group)
};

class DepartmentItemsGroupingTest : public ViewModelsTest, public ::testing::WithParamInterface<GroupCase>
{
};

// Runs for department 1 alone. Plain gives 11 rows, grouped gives 10: i1 and i2 become one row
// with quantity 2, and the other nine items keep their own.
TEST_P(DepartmentItemsGroupingTest, Rows)
{
    ShellStore::setTerminal(env, GetParam().grouped, false);
    SqlDeparmentItemsModel model(1, &env);
    load(model);
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        rows << QStringLiteral("%1 %2")
                    .arg(model.data(index, SqlDeparmentItemsModel::UuidRole).toString())
                    .arg(model.data(index, SqlDeparmentItemsModel::QuantityRole).toDouble());
    }
    // A merged row carries the uuid of one of its items.
    if (GetParam().grouped && !rows.isEmpty() && rows.first() == QLatin1String("i2 2"))
        rows.first() = QStringLiteral("i1 2");
    EXPECT_EQ(rows, GetParam().rows);
}

// Two portions of the soup in one order merge; the steak (by weight), the pie
// (sold as "weight" by its nomenclature), the beer (payment object 31), the soup with
// recipe changes and the soup of another recipe stand alone.
INSTANTIATE_TEST_SUITE_P(
    Table, DepartmentItemsGroupingTest,
    ::testing::Values(GroupCase{"grouped", true,
                                {"i1 2", "i3 1", "i4 0.5", "i5 0.7", "i6 1", "i7 1", "i8 1", "i9 1", "i10 1",
                                 "i22 1"}},
                      GroupCase{"plain", false,
                                {"i1 1", "i2 1", "i3 1", "i4 0.5", "i5 0.7", "i6 1", "i7 1", "i8 1", "i9 1", "i10 1",
                                 "i22 1"}}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

// Shares GroupCase with the department test, but its rows come from the order o1 instead of one
// department.
class OrderItemsGroupingTest : public ViewModelsTest, public ::testing::WithParamInterface<GroupCase>
{
};

TEST_P(OrderItemsGroupingTest, Rows)
{
    ShellStore::setTerminal(env, GetParam().grouped, false);
    SqlOrderItemsModel model(&env, QStringLiteral("o1"));
    load(model);
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        rows << QStringLiteral("%1 %2")
                    .arg(model.data(index, SqlOrderItemsModel::UuidRole).toString())
                    .arg(model.data(index, SqlOrderItemsModel::QuantityRole).toDouble());
    }
    // Either soup may stand for the merged row, so "i2 2" is accepted as "i1 2". The quantity is
    // part of the compared text, so a wrong sum still fails. Without grouping nothing is replaced,
    // because i1 and i2 must then both be listed.
    if (GetParam().grouped && !rows.isEmpty() && rows.first() == QLatin1String("i2 2"))
        rows.first() = QStringLiteral("i1 2");
    EXPECT_EQ(rows, GetParam().rows);
}

// The whole order across departments; the return receipt's item shows only
// without grouping; the deleted salad stays, marked.
INSTANTIATE_TEST_SUITE_P(
    Table, OrderItemsGroupingTest,
    ::testing::Values(GroupCase{"grouped", true,
                                {"i1 2", "i3 1", "i4 0.5", "i5 0.7", "i6 1", "i7 1", "i8 1", "i9 1", "i10 1", "i11 1",
                                 "i12 1", "i22 1"}},
                      GroupCase{"plain", false,
                                {"i1 1", "i2 1", "i3 1", "i4 0.5", "i5 0.7", "i6 1", "i7 1", "i8 1", "i9 1", "i10 1",
                                 "i11 1", "i12 1", "i15 1", "i22 1"}}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

// The quantity is worked out when data() is called, from the grouping flag of that moment, not
// fixed when the rows are loaded. The same loaded row gives 2 while grouping is on and 1 as soon
// as it is off.
TEST_F(ViewModelsTest, QuantityFollowsTheGroupingFlagAtOnce)
{
    SqlOrderItemsModel model(&env, QStringLiteral("o1"));
    load(model);
    const QModelIndex first = model.index(0);
    EXPECT_EQ(model.data(first, SqlOrderItemsModel::QuantityRole).toDouble(), 2.0);
    // Nothing may wait for the model after this line: a reload would split the soup into two rows
    // of 1, and the next check would pass for another reason. It would also make the kept index
    // stale.
    ShellStore::setTerminal(env, false, false); // not reloaded yet
    EXPECT_EQ(model.data(first, SqlOrderItemsModel::QuantityRole).toDouble(), 1.0);
    EXPECT_EQ(model.status(0), QStringLiteral("pending"));
    // Both ends are tried: the row before the first and the row just past the last give a null
    // string.
    EXPECT_TRUE(model.status(-1).isNull());
    EXPECT_TRUE(model.status(model.rowCount()).isNull());
}

TEST_F(ViewModelsTest, OrderItemsOfTheTerminalDepartmentsOnly)
{
    // Department 2 is Cold. Of the 12 grouped rows of o1 it leaves i11 and the deleted i12, which
    // stays in the list and is told apart by its deleted flag.
    ShellStore::setTerminal(env, true, false, {2});
    SqlOrderItemsModel model(&env, QStringLiteral("o1"));
    load(model);
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(column(model, SqlOrderItemsModel::UuidRole), (QStringList{"i11", "i12"}));
    EXPECT_EQ(model.data(model.index(1), SqlOrderItemsModel::IsItemDeletedRole).toBool(), true);
    EXPECT_EQ(model.data(model.index(0), SqlOrderItemsModel::DepartmentColorRole).toString(), "#00ff00");
}

// --- names ------------------------------------------------------------------

TEST_F(ViewModelsTest, NameFormats)
{
    // Grouping is off so that every item has a row under its own uuid. In a merged row i1 could be
    // represented by i2, and looking it up would fail.
    ShellStore::setTerminal(env, false, false);
    SqlDeparmentItemsModel department(1, &env);
    SqlOrderItemsModel order(&env, QStringLiteral("o1"));
    SqlReceiptItemsModel receipt(&env);
    SqlRecipeChangeModel changes(QStringLiteral("i10"), &env);
    load(department);
    load(order);
    load(receipt);
    load(changes);

    // Finds a row by uuid and returns its name. The text for an unlisted uuid keeps a missing row
    // apart from a row whose name is empty.
    auto nameOf = [](const QAbstractItemModel& model, int uuidRole, int nameRole, const QString& uuid) {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.data(model.index(row, 0), uuidRole).toString() == uuid)
                return model.data(model.index(row, 0), nameRole).toString();
        }
        return QStringLiteral("<missing>");
    };
    // With a recipe the name is followed by it in parentheses, no blank.
    EXPECT_EQ(nameOf(department, SqlDeparmentItemsModel::UuidRole, SqlDeparmentItemsModel::MenuNameRole, "i10"),
              "Soup(Large)");
    EXPECT_EQ(nameOf(department, SqlDeparmentItemsModel::UuidRole, SqlDeparmentItemsModel::MenuNameRole, "i1"), "Soup");
    EXPECT_EQ(nameOf(order, SqlOrderItemsModel::UuidRole, SqlOrderItemsModel::MenuNameRole, "i10"), "Soup(Large)");
    // i22 is the soup whose recipe id names no recipe. The order list drops the parentheses for
    // it, while the receipt items list below keeps them empty.
    EXPECT_EQ(nameOf(order, SqlOrderItemsModel::UuidRole, SqlOrderItemsModel::MenuNameRole, "i22"), "Soup");
    EXPECT_EQ(nameOf(receipt, SqlReceiptItemsModel::UuidRole, SqlReceiptItemsModel::MenuNameRole, "i10"),
              "Soup(Large)");
    // A recipe id that names no recipe: empty parentheses on the receipt items page.
    EXPECT_EQ(nameOf(receipt, SqlReceiptItemsModel::UuidRole, SqlReceiptItemsModel::MenuNameRole, "i22"), "Soup()");
    EXPECT_EQ(nameOf(receipt, SqlReceiptItemsModel::UuidRole, SqlReceiptItemsModel::MenuNameRole, "i1"), "Soup");

    // Recipe changes: a blank before the parenthesis; no nomenclature or
    // deleted: not listed; removed but not deleted: listed.
    QStringList names = column(changes, SqlRecipeChangeModel::NameRole);
    // Sorted because this test does not fix the order in which the changes are listed.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Beef", "Flour (Large)"}));
    EXPECT_EQ(column(changes, SqlRecipeChangeModel::ReceiptItemUuidRole), (QStringList{"i10", "i10"}));
}

// --- orders -----------------------------------------------------------------

struct OrdersCase
{
    const char* name;
    bool showUnpaid;
    // Chooses which orders are listed but does not narrow their counts: with Cold alone, o1 still
    // shows 13/1, including the items of Hot. An order with nothing in the chosen departments is
    // left out, so Bar gives no rows.
    QList<int> departments;
    QStringList rows; // "uuid number status count/ready canFinish"
};

class OrdersTest : public ViewModelsTest, public ::testing::WithParamInterface<OrdersCase>
{
};

// The count of o1 can be traced from its plain item list: 14 rows, less the deleted i12, make 13,
// and i11 is the one that is ready. As 1 is less than 13, the order cannot be finished.
TEST_P(OrdersTest, Rows)
{
    ShellStore::setTerminal(env, true, GetParam().showUnpaid, GetParam().departments);
    SqlOrdersViewModel model(&env);
    load(model);
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex i = model.index(row);
        // A missing status prints as empty text, which leaves the two blanks in "o2 2  1/0 false".
        // The number is read as an integer, so "x4" comes out as 0.
        rows << QStringLiteral("%1 %2 %3 %4/%5 %6")
                    .arg(model.data(i, SqlOrdersViewModel::UuidRole).toString())
                    .arg(model.data(i, SqlOrdersViewModel::NumberRole).toInt())
                    .arg(model.data(i, SqlOrdersViewModel::StatusNameRole).toString())
                    .arg(model.data(i, SqlOrdersViewModel::ItemCountRole).toInt())
                    .arg(model.data(i, SqlOrdersViewModel::ItemCountReadyRole).toInt())
                    .arg(model.data(i, SqlOrdersViewModel::CanFinishRole).toBool() ? "true" : "false");
    }
    EXPECT_EQ(rows, GetParam().rows);
    // indexByUuid finds every listed order at its row and nothing else.
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_EQ(model.indexByUuid(model.data(model.index(row), SqlOrdersViewModel::UuidRole).toString()), row);
    EXPECT_EQ(model.indexByUuid(QStringLiteral("o5")), -1); // deleted, never listed
    // A null uuid must not match a row by accident.
    EXPECT_EQ(model.indexByUuid(QString()), -1);
}

// o1 counts every receipt of the order (the return receipt's item too) but
// not its deleted item; o2 has no status and is shown; o3 is given; o4
// ("Given", unpaid, number "x4") shows only with unpaid orders; o5 is deleted.
INSTANTIATE_TEST_SUITE_P(
    Table, OrdersTest,
    ::testing::Values(OrdersCase{"paid", false, {}, {"o1 1 created 13/1 false", "o2 2  1/0 false"}},
                      OrdersCase{"unpaid_too", true, {}, {"o1 1 created 13/1 false", "o2 2  1/0 false",
                                                          "o4 0 Given 1/0 false"}},
                      OrdersCase{"cold_department", false, {2}, {"o1 1 created 13/1 false", "o2 2  1/0 false"}},
                      OrdersCase{"bar_department", false, {3}, {}}),
    [](const ::testing::TestParamInfo<OrdersCase>& info) { return std::string(info.param.name); });

TEST_F(ViewModelsTest, OrderRowDetails)
{
    SqlOrdersViewModel model(&env);
    load(model);
    const QModelIndex o1 = model.index(0);
    EXPECT_EQ(model.data(o1, SqlOrdersViewModel::TableNameRole).toString(), "T1");
    EXPECT_EQ(model.data(o1, SqlOrdersViewModel::HallNameRole).toString(), "Main hall");
    EXPECT_EQ(model.data(o1, SqlOrdersViewModel::UserFirstNameRole).toString(), "Anna");
    EXPECT_EQ(model.data(o1, SqlOrdersViewModel::UserLastNameRole).toString(), "Ivanova");
    EXPECT_EQ(model.data(o1, SqlOrdersViewModel::CommentRole).toString(), "no onions");
    EXPECT_EQ(model.data(o1, SqlOrdersViewModel::OpenDateRole).toLongLong(), 10);
    // An unknown role and a row past the last order both give an invalid value, so a caller can
    // tell them from an empty text.
    EXPECT_FALSE(model.data(o1, 999).isValid());
    EXPECT_FALSE(model.data(model.index(5), SqlOrdersViewModel::UuidRole).isValid());

    // All items of o1 ready or deleted: it can be finished.
    store.exec("UPDATE receipt_item SET status = 'ready' WHERE receipt_uuid IN ('r1', 'r1ret')");
    // The SQL above goes straight to the store, so the signal tells the models which table has
    // changed. The return receipt had to be updated as well: its item is among the 13 counted for
    // o1, and left pending it would keep the order from being finished.
    emit env.tablesChanged(TableSet{QStringLiteral("receipt_item")});
    ASSERT_TRUE(settle(model));
    // The index is taken anew, because one kept from before the reload may no longer be valid.
    EXPECT_EQ(model.data(model.index(0), SqlOrdersViewModel::CanFinishRole).toBool(), true);
}

// --- receipt items ----------------------------------------------------------

TEST_F(ViewModelsTest, ReceiptItemsNotReadyAcrossOrders)
{
    // Grouping is on, so the list has 12 rows: the two soups share one, and the return receipt's
    // i15 is absent. Rows of different orders are mixed, with i16 at row 10 standing before i22 of
    // o1.
    SqlReceiptItemsModel model(&env);
    load(model);
    QStringList uuids = column(model, SqlReceiptItemsModel::UuidRole);
    // Only the uuid of the merged soup is evened out here; that the row really is merged is
    // checked by its quantity of 2 further down.
    if (!uuids.isEmpty() && uuids.first() == QLatin1String("i2"))
        uuids.first() = QStringLiteral("i1");
    EXPECT_EQ(uuids, (QStringList{"i1", "i3", "i4", "i5", "i6", "i7", "i8", "i9", "i10", "i12", "i16", "i22"}));
    EXPECT_EQ(model.indexByUuid(QStringLiteral("i16")), 10);
    EXPECT_EQ(model.indexByUuid(QStringLiteral("i11")), -1); // ready
    EXPECT_EQ(model.indexByUuid(QStringLiteral("nope")), -1);

    const QModelIndex first = model.index(0);
    EXPECT_EQ(model.data(first, SqlReceiptItemsModel::QuantityRole).toDouble(), 2.0);
    EXPECT_EQ(model.data(first, SqlReceiptItemsModel::OrderNumberRole).toInt(), 1);
    EXPECT_EQ(model.data(first, SqlReceiptItemsModel::TableNameRole).toString(), "T1");
    EXPECT_EQ(model.data(first, SqlReceiptItemsModel::HallNameRole).toString(), "Main hall");
    EXPECT_EQ(model.data(first, SqlReceiptItemsModel::UserFirstNameRole).toString(), "Anna");
    EXPECT_EQ(model.data(first, SqlReceiptItemsModel::OrderCreatedAtRole).toLongLong(), 10);
    EXPECT_EQ(model.data(first, SqlReceiptItemsModel::MenuIdRole).toInt(), 10);
    EXPECT_EQ(model.data(first, SqlReceiptItemsModel::ReceiptUuidRole).toString(), "r1");
    // Rows 8 and 9 are i10, the soup with a recipe, and i12, the deleted salad, counted from 0 in
    // the list above. Adding an item before them in the kitchen moves both numbers.
    EXPECT_EQ(model.data(model.index(8), SqlReceiptItemsModel::IsHasRecipeRole).toBool(), true);
    EXPECT_EQ(model.data(model.index(9), SqlReceiptItemsModel::IsItemDeletedRole).toBool(), true);

    // Without grouping two rows are added, i2 and i15, which makes 14.
    ShellStore::setTerminal(env, false, false);
    emit env.tablesChanged(TableSet{QStringLiteral("receipt")});
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(column(model, SqlReceiptItemsModel::UuidRole),
              (QStringList{"i1", "i2", "i3", "i4", "i5", "i6", "i7", "i8", "i9", "i10", "i12", "i15", "i16", "i22"}));
}

TEST_F(ViewModelsTest, ReceiptItemsEmptyWithoutShiftAndChildrenFollowTheRows)
{
    SqlReceiptItemsModel model(&env);
    // Shortens the time a child outlives its row, so that its release fits into the wait at the
    // end of the test.
    model.setChildReleaseDelay(10);
    load(model);
    // The model owns the child. QPointer turns null when the object is destroyed, which lets the
    // test watch the release without touching a dangling pointer.
    QPointer<SqlRecipeChangeModel> child = model.recipeChangeModel(QStringLiteral("i10"));
    ASSERT_TRUE(child);
    // Asking again for the same item gives the same child, not a second one. An item that is not
    // in the list gets none.
    EXPECT_EQ(model.recipeChangeModel(QStringLiteral("i10")), child.data());
    EXPECT_EQ(model.recipeChangeModel(QStringLiteral("i11")), nullptr); // not listed
    ASSERT_TRUE(settle(*child));
    EXPECT_EQ(child->rowCount(), 2);

    // A default Shift stands for no open shift. The model is not asked to update: it has to empty
    // itself when the value changes.
    env.generalShift.setValue(Shift());
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 0; }));
    // The child goes later than the rows, after the release delay, so it needs a wait of its own.
    // Afterwards the model must not count it any more.
    EXPECT_TRUE(waitUntil([&] { return child.isNull(); }, 2000));
    EXPECT_EQ(model.childCount(), 0);
}

// --- recipe -----------------------------------------------------------------

TEST_F(ViewModelsTest, RecipeLinesChangesFirstThenRecipe)
{
    RecipeWithRecipeChangeModel model(&env);
    EXPECT_EQ(model.rowCount(), 0);
    model.updateByReceiptItemUuid(QStringLiteral("i10"));
    ASSERT_TRUE(settle(model));
    // Fatal, because the split below relies on three change lines followed by two recipe lines.
    ASSERT_EQ(model.rowCount(), 5);
    QStringList lines;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex i = model.index(row);
        lines << QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(model.data(i, RecipeWithRecipeChangeModel::NomenclatureNameRole).toString())
                     .arg(model.data(i, RecipeWithRecipeChangeModel::RecipeNameRole).toString())
                     .arg(model.data(i, RecipeWithRecipeChangeModel::RecipeIdRole).toInt())
                     .arg(model.data(i, RecipeWithRecipeChangeModel::ProcessDescriptionRole).toString())
                     .arg(model.data(i, RecipeWithRecipeChangeModel::QuantityRole).toDouble());
    }
    // The split checks that the changes come before the recipe. Each part is then sorted, so the
    // order inside it is left open.
    QStringList changes = lines.mid(0, 3);
    QStringList recipe = lines.mid(3);
    changes.sort();
    recipe.sort();
    // The two changes of i10 give three lines, as Flour appears once with Chop and once with Mix.
    // Beef has no recipe, so its recipe name and process are empty and its recipe id reads as 0.
    EXPECT_EQ(changes, (QStringList{"Beef||0||1", "Flour|Large|900|Chop|2", "Flour|Large|900|Mix|2"}));
    EXPECT_EQ(recipe, (QStringList{"Beef|Beef base|901|Chop|2", "Flour|Large|900|Mix|1"}));

    // Lines naming the same recipe share its item list.
    RecipeItemsModel* items = model.recipeItemModel(900);
    int sharing = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex i = model.index(row);
        // Recipe 901 is skipped before its item list is asked for. Two change lines and one recipe
        // line name 900, hence three sharing, and the child count stays at 1 although the lines
        // name two recipes: item lists are made on demand.
        if (model.data(i, RecipeWithRecipeChangeModel::RecipeIdRole).toInt() != 900)
            continue;
        EXPECT_EQ(model.data(i, RecipeWithRecipeChangeModel::RecipeItemModelRole).value<RecipeItemsModel*>(), items);
        ++sharing;
    }
    EXPECT_EQ(sharing, 3);
    EXPECT_EQ(model.childCount(), 1);
    // The shared list loads separately from the lines, so it needs its own settling.
    ASSERT_TRUE(settle(*items));
    EXPECT_EQ(items->rowCount(), 2);
    EXPECT_EQ(items->data(items->index(0), RecipeItemsModel::MinQuantityInRole).toDouble(), 1.0);
    EXPECT_EQ(items->data(items->index(0), RecipeItemsModel::StepQuantityInRole).toDouble(), 0.5);

    // Recipe id 0 means no recipe: the model starts no query and stays empty, even without an
    // environment.
    RecipeItemsModel none(0);
    EXPECT_EQ(none.queriesStarted(), 0);
    EXPECT_EQ(none.rowCount(), 0);
}

// queriesStarted() shows whether a call led to a load, which the rows alone could not tell, since
// a repeated load would give the same ones.
TEST_F(ViewModelsTest, RecipeSameItemDoesNotReloadUnlessItFailed)
{
    RecipeWithRecipeChangeModel model(&env);
    model.updateByReceiptItemUuid(QStringLiteral("i1")); // a soup without a recipe or changes
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.queriesStarted(), 1);
    model.updateByReceiptItemUuid(QStringLiteral("i1"));
    EXPECT_EQ(model.queriesStarted(), 1);

    model.updateByReceiptItemUuid(QString()); // keeps the lines
    EXPECT_EQ(model.queriesStarted(), 1);

    // Renaming the table makes the next load fail. It must be renamed back before the retry, or
    // that would fail too.
    store.exec("ALTER TABLE recipe_item RENAME TO recipe_item_gone");
    model.updateByReceiptItemUuid(QStringLiteral("i10"));
    ASSERT_TRUE(settle(model));
    EXPECT_TRUE(model.lastLoadFailed());
    store.exec("ALTER TABLE recipe_item_gone RENAME TO recipe_item");
    // The same uuid as in the call before. After a good load it would be ignored; the failure is
    // what makes the model query again, and the five lines of i10 appear.
    model.updateByReceiptItemUuid(QStringLiteral("i10")); // the failed load is tried again
    ASSERT_TRUE(settle(model));
    EXPECT_FALSE(model.lastLoadFailed());
    EXPECT_EQ(model.rowCount(), 5);
}

TEST_F(ViewModelsTest, RecipeItemsFollowTheirTables)
{
    // No update() is called: given a recipe and an environment, the model starts its first load on
    // construction.
    RecipeItemsModel items(900, &env);
    ASSERT_TRUE(settle(items));
    ASSERT_EQ(items.rowCount(), 2);
    store.exec("INSERT INTO recipe_item (id, recipe_id, nomenclature_id, quantity, created_at, updated_at)"
               " VALUES (3, 900, 500, 4, 1, 1)");
    // The insert bypasses the model, so the changed table is announced by hand. The new line
    // belongs to recipe 900, which takes the list from 2 rows to 3.
    emit env.tablesChanged(TableSet{QStringLiteral("recipe_item")});
    ASSERT_TRUE(settle(items));
    EXPECT_EQ(items.rowCount(), 3);
}

} // namespace
