#include "modeltestwait.h"
#include "logcapture.h"
#include "models/recordlistmodel.h"
#include "tempstore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSqlQuery>
#include <QThread>
#include <QtConcurrent>

#include <atomic>
#include <memory>

namespace {

// A small record of the test's own table, so that the base is checked apart
// from the records of the program.
struct Item {
    int id = 0;
    QString name;
    QString tableName() const { return QStringLiteral("item"); }
    void fromQuery(const QSqlQuery& query)
    {
        id = query.value(QStringLiteral("id")).toInt();
        name = query.value(QStringLiteral("name")).toString();
    }
    bool isValid() const { return id != 0; }
};

const ModelDefinition<Item> itemDefinition{
    .tag = "[MODEL][ITEM]",
    .file = "itemmodel.cpp",
    .loadSql = "SELECT * FROM item ORDER BY id",
    .removeSql = "DELETE FROM item WHERE name = 'gone'",
    .roles = {{257, "idRole", [](const Item& r) { return QVariant(r.id); }},
              {258, "nameRole", [](const Item& r) { return QVariant(r.name); }},
              {259, "emptyRole", nullptr}},
    .key = [](const Item& r) { return r.id; },
};

// The load that reads the row named "old" waits, once its rows are read and
// before they are published, until the test lets it go on.
QSemaphore oldLoadRead;
QSemaphore oldLoadGoesOn;

const ModelDefinition<Item> heldDefinition{
    .tag = "[MODEL][ITEM]",
    .file = "itemmodel.cpp",
    .loadSql = "SELECT * FROM item ORDER BY id",
    .roles = {},
    .key = [](const Item& r) { return r.id; },
    .arrange =
        [](QList<Item>& rows) {
            if (rows.isEmpty() || rows.first().name != QLatin1String("old"))
                return;
            oldLoadRead.release();
            oldLoadGoesOn.tryAcquire(1, 30000);
        },
};

class ItemModel : public RecordListModel<Item>
{
public:
    explicit ItemModel(const ModelDefinition<Item>& definition = itemDefinition)
        : RecordListModel<Item>(definition, nullptr)
    {
    }
    using RecordListModel<Item>::findByKey;
    using RecordListModel<Item>::findFirst;
    using RecordListModel<Item>::modifyRows;
    using RecordListModel<Item>::recordAt;
};

// Counts the resets of a model.
struct ResetCounter {
    explicit ResetCounter(QAbstractItemModel* model)
    {
        QObject::connect(model, &QAbstractItemModel::modelReset, model, [this] { ++count; },
                         Qt::DirectConnection);
    }
    int size() const { return count; }
    int count = 0;
};

// Processes events until the condition holds or a second has passed.
// Runs a function on a thread of its own and waits for it. (Waiting on a
// QtConcurrent future may run a task that has not started on the waiting
// thread itself, which would hide what the code does off the GUI thread.)
class RecordListModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store.exec(QStringLiteral("CREATE TABLE item (id INTEGER, name TEXT)"));
        setRows({{1, "a"}, {2, "b"}});
    }

    void setRows(const QList<std::pair<int, QString>>& rows)
    {
        store.exec(QStringLiteral("BEGIN IMMEDIATE"));
        store.exec(QStringLiteral("DELETE FROM item"));
        for (const auto& [id, name] : rows)
            store.exec(QStringLiteral("INSERT INTO item (id, name) VALUES (?, ?)"), {id, name});
        store.exec(QStringLiteral("COMMIT"));
    }

    QStringList viewNames(const ItemModel& model) const
    {
        QStringList names;
        for (int row = 0; row < model.rowCount(); ++row)
            names << model.data(model.index(row), 258).toString();
        return names;
    }

    TempStore store;
};

} // namespace

TEST_F(RecordListModelTest, UpdateFinishesWithTheRowsInPlaceAndResetsOnTheModelThread)
{
    ItemModel model;
    QList<QThread*> resetThreads;
    QObject::connect(&model, &QAbstractItemModel::modelReset, &model,
                     [&] { resetThreads << QThread::currentThread(); }, Qt::DirectConnection);

    VoidFuture future = model.update();
    future.waitForFinished(); // the GUI thread is not spinning here: nothing may wait for it

    // The newest rows are there for lookups; the views' copy follows on this
    // thread: queued when the pool published the rows, or already done when
    // the load had finished before update() chained its continuation (which
    // then ran here at once). Either way one reset, on this thread.
    EXPECT_EQ(model.findByKey(2).name, QStringLiteral("b"));
    EXPECT_EQ(model.rows().size(), 2);
    EXPECT_LE(resetThreads.size(), 1);

    ASSERT_TRUE(waitFor([&] { return resetThreads.size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(resetThreads.size(), 1) << "one load, one reset";
    EXPECT_EQ(resetThreads.first(), QThread::currentThread());
    EXPECT_EQ(viewNames(model), QStringList({"a", "b"}));
}

TEST_F(RecordListModelTest, UpdateOnAWorkerThreadRunsThereAndIsDoneWhenItReturns)
{
    ItemModel model;
    ResetCounter resets(&model);
    bool finishedOnReturn = false;
    int rowsSeenThere = -1;
    onWorker([&] {
        finishedOnReturn = model.update().isFinished();
        rowsSeenThere = model.rowCount(); // off the model's thread: the newest rows
    });
    EXPECT_TRUE(finishedOnReturn);
    EXPECT_EQ(rowsSeenThere, 2);
    ASSERT_TRUE(waitFor([&] { return resets.size() == 1; }));
    EXPECT_EQ(model.rowCount(), 2);
}

TEST_F(RecordListModelTest, EveryLoadResetsOnceAndTheLastAppliedRowsWin)
{
    ItemModel model;
    ResetCounter resets(&model);
    model.update().waitForFinished();
    setRows({});
    model.update().waitForFinished();
    ASSERT_TRUE(waitFor([&] { return resets.size() == 2; }));
    EXPECT_EQ(model.rowCount(), 0) << "an empty table still resets and empties the model";
    EXPECT_FALSE(model.findByKey(1).isValid());
}

TEST_F(RecordListModelTest, FailedLoadKeepsTheOldRowsAndLogsOnce)
{
    ItemModel model;
    model.update().waitForFinished();
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 2; }));

    store.exec(QStringLiteral("DROP TABLE item"));
    ResetCounter resets(&model);
    LogCapture log;
    VoidFuture future = model.update();
    EXPECT_NO_THROW(future.waitForFinished());

    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first().level, 3);
    EXPECT_EQ(lines.first().file, QStringLiteral("itemmodel.cpp"));
    // The tag, the quoted message, " desc=" and the quoted driver text.
    const QRegularExpression form(QStringLiteral("^\\[MODEL\\]\\[ITEM\\] op=load status=error msg=\"[^\"]+\" "
                                                 "desc=\"no such table: item[^\"]*\"$"));
    EXPECT_TRUE(form.match(lines.first().message).hasMatch()) << lines.first().message.toStdString();

    QCoreApplication::processEvents();
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(viewNames(model), QStringList({"a", "b"}));
    EXPECT_EQ(model.findByKey(1).name, QStringLiteral("a"));
}

TEST_F(RecordListModelTest, DataAndRoleNamesFollowTheRoleTable)
{
    ItemModel model;
    model.update().waitForFinished();
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 2; }));
    EXPECT_EQ(model.roleNames(), (QHash<int, QByteArray>{{257, "idRole"}, {258, "nameRole"}, {259, "emptyRole"}}));
    struct Case {
        int row;
        int role;
        QVariant expected;
    };
    const QList<Case> cases = {
        {0, 257, 1}, {1, 258, QStringLiteral("b")}, {0, 259, QVariant()},  {-1, 257, QVariant()},
        {2, 257, QVariant()}, {0, 256, QVariant()}, {0, 260, QVariant()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model.data(model.index(c.row), c.role), c.expected) << c.row << " " << c.role;
    EXPECT_FALSE(model.recordAt(2).isValid());
    EXPECT_EQ(model.recordAt(1).name, QStringLiteral("b"));
}

TEST_F(RecordListModelTest, RemoveOldEntityRunsTheCleanUpAndLogsItsFailure)
{
    ItemModel model;
    store.exec(QStringLiteral("INSERT INTO item (id, name) VALUES (3, 'gone')"));
    model.removeOldEntity(30).waitForFinished();
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT count(*) FROM item")).toInt(), 2);
    EXPECT_EQ(model.rowCount(), 0) << "the clean-up never touches the rows held";

    store.exec(QStringLiteral("DROP TABLE item"));
    LogCapture log;
    EXPECT_NO_THROW(model.removeOldEntity().waitForFinished());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().message.startsWith(QStringLiteral("[MODEL][ITEM] op=remove status=error msg=\"")));
}

TEST_F(RecordListModelTest, LookupsOnPoolThreadsAlwaysSeeOneWholeLoad)
{
    // Each load writes names that carry its generation; a lookup must never
    // mix the rows or the index of two loads.
    ItemModel model;
    std::atomic<bool> stop = false;
    std::atomic<int> torn = 0;
    std::vector<std::unique_ptr<QThread>> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back(QThread::create([&] {
            while (!stop) {
                const auto rows = model.rows();
                const Item item = model.findByKey(2);
                if (item.isValid() && !item.name.startsWith(QLatin1String("g")))
                    ++torn;
                for (int row = 0; row + 1 < rows.size(); ++row) {
                    if (rows.at(row).name.section(QLatin1Char('-'), 0, 0)
                        != rows.at(row + 1).name.section(QLatin1Char('-'), 0, 0))
                        ++torn;
                }
            }
        }));
        readers.back()->start();
    }
    for (int generation = 0; generation < 20; ++generation) {
        QList<std::pair<int, QString>> rows;
        for (int id = 1; id <= 5; ++id)
            rows.append({id, QStringLiteral("g%1-%2").arg(generation).arg(id)});
        setRows(rows);
        model.update().waitForFinished();
        model.modifyRows(
            [generation](QList<Item>& list) { list.append({6, QStringLiteral("g%1-6").arg(generation)}); });
    }
    stop = true;
    for (auto& reader : readers)
        reader->wait();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(model.findByKey(6).name, QStringLiteral("g19-6"));
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 6; }));
}

// Loads run on the threads that ask for them and may end in another order: a
// load asked for before another that was published first is dropped, so the
// model never goes back to older rows (here the older load read its rows
// before the row changed, and ends last).
TEST_F(RecordListModelTest, ALoadThatEndsAfterALaterOneIsDropped)
{
    ItemModel model(heldDefinition);
    ResetCounter resets(&model);
    setRows({{1, "old"}});
    std::unique_ptr<QThread> older(QThread::create([&] { model.update(); }));
    older->start();
    ASSERT_TRUE(oldLoadRead.tryAcquire(1, 30000));
    setRows({{1, "new"}});
    onWorker([&] { model.update(); });
    EXPECT_EQ(model.findByKey(1).name, QStringLiteral("new"));
    oldLoadGoesOn.release();
    older->wait();

    EXPECT_EQ(model.findByKey(1).name, QStringLiteral("new"));
    ASSERT_TRUE(waitFor([&] { return resets.size() >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(resets.size(), 1) << "the dropped load resets nothing";
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.recordAt(0).name, QStringLiteral("new")) << "the views' rows";
}

// A change the model makes in itself after a write of its own (a menu item
// or a shift written, then merged into the rows) is not undone by a load
// that read the store before that write and ends after it: that load is
// dropped, and the model loads again, after the write.
TEST_F(RecordListModelTest, AnOwnChangeIsNotUndoneByALoadThatReadBeforeIt)
{
    ItemModel model(heldDefinition);
    setRows({{1, "old"}});
    std::unique_ptr<QThread> older(QThread::create([&] { model.update(); }));
    older->start();
    ASSERT_TRUE(oldLoadRead.tryAcquire(1, 30000));
    setRows({{1, "mine"}, {2, "theirs"}}); // the model's own write, and one synced beside it
    onWorker([&] { model.modifyRows([](QList<Item>& rows) { rows = {Item{1, QStringLiteral("mine")}}; }); });
    EXPECT_EQ(model.findByKey(2).name, QStringLiteral("theirs")) << "the new load brought the synced row";
    oldLoadGoesOn.release();
    older->wait();

    EXPECT_EQ(model.findByKey(1).name, QStringLiteral("mine"));
    EXPECT_EQ(model.rows().size(), 2);
    // The views' rows (this definition has no roles).
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 2; }));
    EXPECT_EQ(model.recordAt(0).name, QStringLiteral("mine"));
    EXPECT_EQ(model.recordAt(1).name, QStringLiteral("theirs"));
}

// With no load under way, an own change loads nothing more.
TEST_F(RecordListModelTest, AnOwnChangeWithNoLoadUnderWayLoadsNothing)
{
    ItemModel model;
    model.update().waitForFinished();
    setRows({{1, "a"}, {2, "b"}, {3, "c"}});
    model.modifyRows([](QList<Item>& rows) { rows.append(Item{4, QStringLiteral("d")}); });
    EXPECT_EQ(model.rows().size(), 3) << "rows a, b and the change's d; no load read c";
    EXPECT_TRUE(model.findByKey(3).name.isEmpty());
}
