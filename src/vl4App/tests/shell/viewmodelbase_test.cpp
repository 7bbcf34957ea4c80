// The reload policy, the reload steps and the child handling shared by the
// view models.
#include "shelltestsupport.h"

#include "logcapture.h"
#include "pages/abstractviewmodel.h"
#include "pages/departamentpage/models/departmentsviewmodel.h"
#include "pages/departamentpage/models/filtereddepartmentitemviewmodel.h"
#include "pages/departamentpage/models/sqldeparmentitemsmodel.h"
#include "pages/orderspage/models/sqlorderitemsmodel.h"
#include "pages/orderspage/models/sqlordersviewmodel.h"
#include "pages/receiptitemspage/models/sqlreceiptitemsmodel.h"
#include "pages/receiptitemspage/models/sqlrecipechangemodel.h"
#include "pages/recipepage/models/recipelistmodel.h"
#include "pages/recipepage/models/recipewithrecipechangemodel.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>

#include <functional>

namespace {

// A view model over a trivial statement, watching "order" and "receipt_item".
class ProbeModel : public AbstractViewModel<int>
{
public:
    // Construction only sets up the watch and runs no query. The policy table relies on this: its
    // cases without a watched change expect a count of 0.
    explicit ProbeModel(const AppEnv* env)
        : AbstractViewModel({"probemodel.cpp", 2}, nullptr)
    {
        watchTables(env, TableSet{QStringLiteral("order"), QStringLiteral("receipt_item")});
    }

    // Public so a test can swap the statement between two reloads, since templateUpdate() reads it
    // afresh each time. The default yields two rows, which is where the expected row counts of 2
    // come from.
    QString sql = QStringLiteral("SELECT 1 UNION ALL SELECT 2");

    QVariant data(const QModelIndex& index, int role) const override
    {
        return index.isValid() && role == Qt::DisplayRole ? QVariant(m_rows.value(index.row())) : QVariant();
    }

protected:
    void templateUpdate() override
    {
        // The lambda captures nothing and hands its rows back by return value, so it does not
        // touch the model, which may be deleted while the query is running.
        runQuery(sql, {}, [](QSqlQuery& query) {
            QList<int> rows;
            while (query.next())
                rows.append(query.value(0).toInt());
            return rows;
        });
    }
};

class ViewModelBaseTest : public ::testing::Test
{
protected:
    // Declared before env, so the store is built first and destroyed last. Each test gets a fresh
    // pair.
    ShellStore store;
    AppEnv env;
};

// One row of the policy table: the model's state when tables change, which
// tables change, and how many queries run before and after the page returns.
struct PolicyCase
{
    const char* name;
    bool enabled;
    bool busy; // a reload is running when the changes arrive
    // Emitted one by one in this order; an empty list means no change arrives at all.
    QList<TableSet> changes;
    int queriesWhileHidden; // or, for an enabled model, in all
    int queriesAfterEnable; // -1: the model is not enabled again
};

class ReloadPolicyTest : public ViewModelBaseTest, public ::testing::WithParamInterface<PolicyCase>
{
};

const TableSet Order{QStringLiteral("order")};
const TableSet Items{QStringLiteral("receipt_item")};
const TableSet Menu{QStringLiteral("menu")};
// One unwatched and one watched table: a single table in common must be enough to trigger a
// reload.
const TableSet MenuAndOrder{QStringLiteral("menu"), QStringLiteral("order")};

// Each case counts queries twice: once after the changes have been dealt with, and again after the
// model is enabled, if the case asks for it.
TEST_P(ReloadPolicyTest, QueriesRun)
{
    const PolicyCase& c = GetParam();
    ProbeModel model(&env);
    if (c.busy)
        model.update(); // a reload runs; its completion waits for the event loop
    // Comes after update(), so a case that is both hidden and busy has its reload started while
    // the model was still enabled. That reload counts as 1 in queriesWhileHidden.
    if (!c.enabled)
        model.disable();
    // The event loop does not turn between these emits, so in the busy cases the first reload is
    // still pending when each change arrives.
    for (const TableSet& tables : c.changes)
        emit env.tablesChanged(tables);
    // The counts are only final after settling, because a change that met a busy model is answered
    // by a second reload once the first is done.
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(model.queriesStarted(), c.queriesWhileHidden);
    // A hidden model is dirty exactly when enabling it should cost a further query. With 0 and
    // then 1 it must be dirty; with 0 and 0 it must not. An enabled model is expected to be clean
    // in every case.
    EXPECT_EQ(model.isDirty(), !c.enabled && c.queriesAfterEnable > c.queriesWhileHidden);
    if (c.queriesAfterEnable >= 0) {
        model.enable();
        ASSERT_TRUE(settle(model));
        EXPECT_EQ(model.queriesStarted(), c.queriesAfterEnable);
        EXPECT_FALSE(model.isDirty());
        // A model that never ran a query has no rows, even after enable(): enabling a clean model
        // does not load it.
        EXPECT_EQ(model.rowCount(), model.queriesStarted() > 0 ? 2 : 0);
    }
}

// Three changes during a reload give 1 + 1 = 2 queries, not 4, and three changes while hidden give
// 0, then 1 on enabling. The last argument turns each name into part of the test's name, so names
// must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ReloadPolicyTest,
    ::testing::Values(
        PolicyCase{"shown_idle_watched_now", true, false, {Order}, 1, -1},
        PolicyCase{"shown_idle_unwatched_not", true, false, {Menu}, 0, -1},
        PolicyCase{"shown_idle_overlap_now", true, false, {MenuAndOrder}, 1, -1},
        PolicyCase{"shown_busy_later_once", true, true, {Order}, 2, -1},
        PolicyCase{"shown_busy_three_coalesced", true, true, {Order, Items, Order}, 2, -1},
        PolicyCase{"shown_busy_unwatched_not", true, true, {Menu}, 1, -1},
        PolicyCase{"hidden_three_then_one", false, false, {Order, Items, Order}, 0, 1},
        PolicyCase{"hidden_unwatched_nothing", false, false, {Menu}, 0, 0},
        PolicyCase{"hidden_while_busy_later", false, true, {Order}, 1, 2},
        PolicyCase{"hidden_nothing_nothing", false, false, {}, 0, 0}),
    [](const ::testing::TestParamInfo<PolicyCase>& info) { return std::string(info.param.name); });

TEST_F(ViewModelBaseTest, OneReloadIsOneResetAndRowsSwapOnTheGuiThread)
{
    ProbeModel model(&env);
    // Both spies are attached before update(), so they see everything the reload emits.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy finished(&model, &ViewModelBase::reloadFinished);
    model.update();
    EXPECT_TRUE(model.isBusy());
    EXPECT_EQ(model.rowCount(), 0); // not before the GUI thread takes them
    // Waiting turns the event loop, which is what lets the finished query deliver its rows.
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(finished.first().at(0).toBool(), true);
    EXPECT_EQ(model.rowCount(), 2);
}

TEST_F(ViewModelBaseTest, FailedQueryLogsOnceAndKeepsRows)
{
    ProbeModel model(&env);
    // This good load supplies the two rows that the failing reload must leave in place.
    model.update();
    ASSERT_TRUE(settle(model));
    ASSERT_EQ(model.rowCount(), 2);

    // The capture and the spy start after the first load, so they record only what the failing
    // reload does.
    LogCapture log;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.sql = QStringLiteral("SELECT * FROM no_such_table");
    model.update();
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_TRUE(model.lastLoadFailed());

    const auto lines = log.lines();
    QList<LogCapture::Line> failures;
    for (const auto& line : lines) {
        // Level 0 lines are ordinary output and do not count as failures.
        if (line.level > 0)
            failures.append(line);
    }
    ASSERT_EQ(failures.size(), 1);
    // Level and file are the pair ProbeModel passed to its base constructor, not values taken from
    // the place where the query failed.
    EXPECT_EQ(failures[0].level, 2);
    EXPECT_EQ(failures[0].file, QStringLiteral("probemodel.cpp"));
    EXPECT_EQ(failures[0].function, QStringLiteral("operator()"));
    // "message" "description" , each followed by a blank
    EXPECT_TRUE(failures[0].message.startsWith(QLatin1Char('"'))) << failures[0].message.toStdString();
    EXPECT_TRUE(failures[0].message.endsWith(QStringLiteral("\" "))) << failures[0].message.toStdString();
    EXPECT_TRUE(failures[0].message.contains(QStringLiteral("no_such_table")));

    // The next request tries again.
    model.sql = QStringLiteral("SELECT 5");
    // One row instead of two shows that the new result replaced the kept rows.
    model.update();
    ASSERT_TRUE(settle(model));
    EXPECT_FALSE(model.lastLoadFailed());
    EXPECT_EQ(model.rowCount(), 1);
}

TEST_F(ViewModelBaseTest, ModelDeletedWhileItsQueryRunsIsSafe)
{
    // Allocated by hand so that it can be destroyed in the middle of a reload.
    auto* model = new ProbeModel(&env);
    model->update();
    // No event has been processed since update(), so the completion is still outstanding when the
    // model goes.
    delete model;
    ProbeModel other(&env);
    other.update();
    // Settling the second model turns the event loop, which gives a late completion for the
    // deleted one the chance to arrive, and shows that later queries still work.
    ASSERT_TRUE(settle(other));
    EXPECT_EQ(other.rowCount(), 2);
}

// Failure levels and log files of the real models when their tables are gone.
struct FailureCase
{
    const char* name;
    // Returns a new model that the caller owns; the test puts it into a unique_ptr.
    std::function<ViewModelBase*(AppEnv*)> make;
    int level;
    const char* file;
};

class ModelFailureTest : public ViewModelBaseTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(ModelFailureTest, LogsAtItsLevel)
{
    store.fillKitchen();
    // The shift has to be open, because the departments and orders models run no query without one
    // and so could not fail.
    ShellStore::openShift(env);
    // Dropped after the kitchen is filled and before the model is built, so even a load started by
    // the constructor hits the missing table.
    store.exec("DROP TABLE receipt_item");
    LogCapture log;
    std::unique_ptr<ViewModelBase> model(GetParam().make(&env));
    if (model->queriesStarted() == 0)
        model->update(); // the models that do not load when built
    ASSERT_TRUE(waitUntil([&] { return model->queriesStarted() > 0; }));
    ASSERT_TRUE(settle(*model));
    EXPECT_TRUE(model->lastLoadFailed());
    int found = 0;
    for (const auto& line : log.lines()) {
        // Other lines may be logged along the way; only those from a lambda at level 2 or above
        // are taken as the query failure.
        if (line.function == QLatin1String("operator()") && line.level >= 2) {
            ++found;
            EXPECT_EQ(line.level, GetParam().level);
            EXPECT_EQ(line.file, QString::fromLatin1(GetParam().file));
        }
    }
    // Exactly one line: the failure is neither silent nor logged twice.
    EXPECT_EQ(found, 1);
}

// The department items are the one model expected to log at level 3; the others log at 2.
INSTANTIATE_TEST_SUITE_P(
    Models, ModelFailureTest,
    ::testing::Values(
        FailureCase{"departments", [](AppEnv* e) -> ViewModelBase* { return new DepartmentsViewModel(e); }, 2,
                    "departmentsviewmodel.cpp"},
        FailureCase{"department_items", [](AppEnv* e) -> ViewModelBase* { return new SqlDeparmentItemsModel(1, e); },
                    3, "sqldeparmentitemsmodel.cpp"},
        FailureCase{"orders", [](AppEnv* e) -> ViewModelBase* { return new SqlOrdersViewModel(e); }, 2,
                    "sqlordersviewmodel.cpp"},
        FailureCase{"order_items", [](AppEnv* e) -> ViewModelBase* { return new SqlOrderItemsModel(e, "o1"); }, 2,
                    "sqlorderitemsmodel.cpp"},
        FailureCase{"receipt_items", [](AppEnv* e) -> ViewModelBase* { return new SqlReceiptItemsModel(e); }, 2,
                    "sqlreceiptitemsmodel.cpp"},
        FailureCase{"recipe_changes", [](AppEnv* e) -> ViewModelBase* { return new SqlRecipeChangeModel("i10", e); },
                    2, "sqlrecipechangemodel.cpp"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(ViewModelBaseTest, NoOpenShiftRunsNoQueryAndKeepsRows)
{
    store.fillKitchen();
    DepartmentsViewModel departments(&env);
    SqlOrdersViewModel orders(&env);
    // Even an explicit update() starts nothing while no shift is open.
    departments.update();
    orders.update();
    EXPECT_EQ(departments.queriesStarted(), 0);
    EXPECT_EQ(orders.queriesStarted(), 0);

    ShellStore::openShift(env); // the shift's change reloads both
    ASSERT_TRUE(waitUntil([&] { return departments.rowCount() == 3 && orders.rowCount() == 2; }));
    // A default Shift counts as no open shift. The rows loaded before must stay, not be cleared.
    env.generalShift.setValue(Shift());
    ASSERT_TRUE(settle(departments));
    ASSERT_TRUE(settle(orders));
    EXPECT_EQ(departments.rowCount(), 3);
    EXPECT_EQ(orders.rowCount(), 2);
}

TEST_F(ViewModelBaseTest, ChildrenAreReusedAndReleasedWhenTheirRowGoes)
{
    store.fillKitchen();
    ShellStore::openShift(env);
    SqlOrdersViewModel orders(&env);
    // A short delay, so the release falls well within the wait at the end of the test.
    orders.setChildReleaseDelay(20);
    orders.update();
    ASSERT_TRUE(settle(orders));
    ASSERT_EQ(orders.rowCount(), 2);

    // A QPointer turns null when its object is destroyed, so the test can watch the children go
    // without owning them.
    QPointer<SqlOrderItemsModel> first = orders.itemModel(QStringLiteral("o1"));
    QPointer<SqlOrderItemsModel> second = orders.itemModel(QStringLiteral("o2"));
    ASSERT_TRUE(first && second);
    // The role must hand out the same child as itemModel(), not a second one.
    EXPECT_EQ(orders.data(orders.index(0), SqlOrdersViewModel::ItemModelRole).value<SqlOrderItemsModel*>(),
              first.data());
    ASSERT_TRUE(settle(*second));
    QPointer<SqlRecipeChangeModel> grandChild = second->recipeChangeModel(QStringLiteral("i16"));
    ASSERT_TRUE(grandChild);

    // o2 is handed out: it leaves the list; o1 keeps its model.
    store.exec("UPDATE `order` SET status = 'given' WHERE uuid = 'o2'");
    // The row was changed directly in the store, so the change is announced by hand.
    emit env.tablesChanged(Order);
    ASSERT_TRUE(settle(orders));
    ASSERT_EQ(orders.rowCount(), 1);
    EXPECT_EQ(orders.itemModel(QStringLiteral("o1")), first.data());
    EXPECT_EQ(orders.itemModel(QStringLiteral("o2")), nullptr);
    ASSERT_TRUE(second); // released after the delay, not at once
    // Disabled as soon as its row is gone, so it does not reload while it waits to be released.
    EXPECT_FALSE(second->isEnabled());
    // The grandchild has to go together with its parent.
    EXPECT_TRUE(waitUntil([&] { return second.isNull() && grandChild.isNull(); }, 2000));
    EXPECT_TRUE(first);
}

TEST_F(ViewModelBaseTest, HiddenPageChildrenReloadOnceWhenShown)
{
    store.fillKitchen();
    ShellStore::openShift(env);
    DepartmentsViewModel departments(&env);
    departments.update();
    ASSERT_TRUE(settle(departments));
    // Creates the child on first use; itemModel() below then looks up the list behind the filter.
    departments.getOrCreateItemModel(1);
    SqlDeparmentItemsModel* items = departments.itemModel(1);
    ASSERT_NE(items, nullptr);
    ASSERT_TRUE(settle(*items));
    // The counts below are relative to this, so it does not matter how many loads building the
    // child took.
    const int before = items->queriesStarted();

    // Affects the children only; the department list stays enabled.
    departments.disableChildModels();
    for (int i = 0; i < 3; ++i)
        emit env.tablesChanged(Items);
    ASSERT_TRUE(settle(departments));
    EXPECT_EQ(items->queriesStarted(), before);
    EXPECT_TRUE(items->isDirty());
    EXPECT_GT(departments.queriesStarted(), 1); // the department list itself keeps following

    departments.enableChildModels();
    ASSERT_TRUE(settle(*items));
    // Three missed changes cost one reload, not three.
    EXPECT_EQ(items->queriesStarted(), before + 1);
}

TEST_F(ViewModelBaseTest, DepartmentThatLeavesLosesItsListsTheFilterAtOnce)
{
    store.fillKitchen();
    ShellStore::openShift(env);
    DepartmentsViewModel departments(&env);
    departments.setChildReleaseDelay(20);
    departments.update();
    ASSERT_TRUE(settle(departments));
    // The filter and its source list are tracked separately because they are released at different
    // times.
    QPointer<FilteredDepartmentItemViewModel> filtered = departments.getOrCreateItemModel(3);
    QPointer<SqlDeparmentItemsModel> items = departments.itemModel(3);
    QPointer<FilteredDepartmentItemViewModel> kept = departments.getOrCreateItemModel(1);
    ASSERT_TRUE(filtered && items && kept);
    EXPECT_EQ(departments.getOrCreateItemModel(3), filtered.data());

    // Leaves department 3 out of the terminal's set, so its row disappears on the next reload
    // while 1 and 2 stay.
    ShellStore::setTerminal(env, true, false, {1, 2});
    emit env.tablesChanged(Order);
    ASSERT_TRUE(settle(departments));
    ASSERT_EQ(departments.rowCount(), 2);
    // Objects passed to deleteLater() are normally destroyed once control returns to the event
    // loop. Flushing those events here shows that the filter goes without waiting for the release
    // delay.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(filtered.isNull());
    EXPECT_TRUE(waitUntil([&] { return items.isNull(); }, 2000));
    EXPECT_EQ(departments.getOrCreateItemModel(1), kept.data());
}

// Row announcements of the recipe models: o rows before, n after.
class RecipeRowsProbe : public RecipeListModel<int>
{
public:
    RecipeRowsProbe() : RecipeListModel({"probe.cpp", 2}, nullptr) {}
    // Fills the model with the values 0 to count - 1 through replaceRows(), which makes the
    // announcements under test.
    void set(int count)
    {
        QList<int> rows;
        for (int i = 0; i < count; ++i)
            rows.append(i);
        replaceRows(rows);
    }
    QVariant data(const QModelIndex&, int) const override { return {}; }

protected:
    // Nothing to query: the rows arrive through set().
    void templateUpdate() override {}
};

struct AnnounceCase
{
    int before;
    int after;
    const char* expected; // the notifications, in order
};

class RecipeAnnounceTest : public ::testing::TestWithParam<AnnounceCase>
{
};

TEST_P(RecipeAnnounceTest, Notifications)
{
    RecipeRowsProbe model;
    // Done before the connections below, so the first fill is not recorded.
    model.set(GetParam().before);
    QStringList seen;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int f, int l) {
        seen << QStringLiteral("ins %1-%2").arg(f).arg(l);
    });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&](const QModelIndex&, int f, int l) {
        seen << QStringLiteral("rem %1-%2").arg(f).arg(l);
    });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { seen << QStringLiteral("reset"); });
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex& b, const QList<int>& roles) {
                         // A role list that is not empty adds "!". No expected text contains one,
                         // so dataChanged must come without roles, which means that all roles may
                         // have changed.
                         seen << QStringLiteral("data %1-%2%3").arg(a.row()).arg(b.row()).arg(roles.isEmpty() ? "" : "!");
                     });
    model.set(GetParam().after);
    EXPECT_EQ(seen.join(QStringLiteral(", ")), QString::fromLatin1(GetParam().expected));
    EXPECT_EQ(model.rowCount(), GetParam().after);
}

// Rows are added and removed at the top: 2 to 5 inserts 5 - 2 = 3 rows as 0-2, then reports all
// five as changed. The drop from 3 to 2 is expected as a reset, unlike 5 to 2. With no rows left,
// as in 4 to 0, no data change follows, and 0 to 0 is silent.
INSTANTIATE_TEST_SUITE_P(Table, RecipeAnnounceTest,
                         ::testing::Values(AnnounceCase{2, 5, "ins 0-2, data 0-4"},
                                           AnnounceCase{5, 2, "rem 0-2, data 0-1"},
                                           AnnounceCase{3, 2, "reset, data 0-1"},
                                           AnnounceCase{4, 0, "rem 0-3"},
                                           AnnounceCase{3, 3, "data 0-2"},
                                           AnnounceCase{0, 0, ""}));

} // namespace
