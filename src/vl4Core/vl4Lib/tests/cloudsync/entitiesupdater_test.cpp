#include "appcore/appenv.h"
#include "cloudsynctestutil.h"
#include "entities/shift.h"
#include "logcapture.h"
#include "repos/logicservice.h"
#include "services/syncdb/shared/entitiesupdater.h"
#include "tempstore.h"
#include "utils/dbconnectionmanager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QSqlQuery>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

using namespace cloudsynctest;

namespace {

class EntitiesUpdaterTest : public ::testing::Test
{
protected:
    EntitiesUpdaterTest()
    {
        installSchema(store);
        QObject::connect(&updater, &EntitiesUpdater::needBackSync, &updater, [this](const QJsonObject& batch) {
            QMutexLocker lock(&mutex);
            handedOn << batch;
        }, Qt::DirectConnection);
        QObject::connect(&updater, &EntitiesUpdater::generalShiftOpen, &updater, [this] {
            QMutexLocker lock(&mutex);
            shiftSignals << "open";
        }, Qt::DirectConnection);
        QObject::connect(&updater, &EntitiesUpdater::generealShiftClose, &updater, [this] {
            QMutexLocker lock(&mutex);
            shiftSignals << "close";
        }, Qt::DirectConnection);
    }

    void apply(const QJsonObject& batch)
    {
        const QFuture<int> done = updater.update(batch);
        ASSERT_TRUE(waitForFuture(done));
    }
    QVariant value(const QString& sql, const QVariantList& values = {}) const { return store.scalar(sql, values); }

    TempStore store;
    AppEnv env;
    LogicService logic{&env};
    EntitiesUpdater updater{&env, &logic};
    QMutex mutex;
    QList<QJsonObject> handedOn;
    QStringList shiftSignals;
};

QJsonObject shiftRow(const QString& uuid, qint64 updatedAt, qint64 closedAt)
{
    return QJsonObject{{"uuid", uuid},      {"type", "general"}, {"number", 12},
                       {"created_at", 100}, {"updated_at", updatedAt}, {"closed_at", closedAt}};
}

} // namespace

TEST(EntitiesUpdaterMerge, CollapsesRowsAndMergesFields)
{
    const QJsonArray collapsed = EntitiesUpdater::mergeRowsByUuid(QJsonArray{
        QJsonObject{{"uuid", "a"}, {"x", 1}, {"y", 1}},
        QJsonObject{{"uuid", "b"}, {"x", 5}},
        QJsonObject{{"uuid", "a"}, {"x", 2}, {"z", 3}},
    });
    ASSERT_EQ(collapsed.size(), 2);
    EXPECT_EQ(collapsed.at(0).toObject(), (QJsonObject{{"uuid", "a"}, {"x", 2}, {"y", 1}, {"z", 3}}));

    // An older form after a newer one (a relay of a change the relaying store
    // did not take) does not undo it; what only it carries stays.
    const QJsonArray relayed = EntitiesUpdater::mergeRowsByUuid(QJsonArray{
        QJsonObject{{"uuid", "a"}, {"comment", "newer"}, {"updated_at", 670}},
        QJsonObject{{"uuid", "a"}, {"comment", "older"}, {"status", "pending"}, {"updated_at", 669}},
    });
    ASSERT_EQ(relayed.size(), 1);
    EXPECT_EQ(relayed.at(0).toObject(),
              (QJsonObject{{"uuid", "a"}, {"comment", "newer"}, {"status", "pending"}, {"updated_at", 670}}));

    const QJsonObject merged = EntitiesUpdater::mergeJson(QJsonObject{{"a", 2}, {"b", QJsonValue()}, {"new", 1}},
                                                          QJsonObject{{"a", 1}, {"b", "text"}, {"c", 3}});
    EXPECT_EQ(merged, (QJsonObject{{"a", 2}, {"b", QJsonValue()}, {"c", 3}}));
}

TEST_F(EntitiesUpdaterTest, OrdersMergeOverStoredRowsUnlessTheStoredRowIsNewer)
{
    // Of the same second as the change, written by nothing this terminal
    // knows of: the greater value holds, field by field.
    store.exec("INSERT INTO `order` (uuid, number, comment, updated_at) VALUES ('same', '1', 'a stored', 100)");
    store.exec("INSERT INTO `order` (uuid, number, comment, updated_at) VALUES ('newer', '2', 'stored', 200)");

    apply({{"order", QJsonArray{
                         QJsonObject{{"uuid", "same"}, {"comment", "merged"}, {"updated_at", 100}},
                         QJsonObject{{"uuid", "newer"}, {"comment", "stale"}, {"updated_at", 150}},
                         QJsonObject{{"uuid", "fresh"}, {"shift_uuid", "s"}, {"number", "3"}, {"updated_at", 10}},
                         QJsonObject{{"uuid", "fresh"}, {"comment", "second change"}},
                         QJsonObject{{"comment", "no uuid"}},
                     }},
           {"menu", QJsonArray{QJsonObject{{"id", 1}}}},
           {"config", QJsonArray{QJsonObject{{"key", "sync-config"}, {"value", "{}"}}}}});

    EXPECT_EQ(value("SELECT comment FROM `order` WHERE uuid = 'same'").toString(), "merged");
    EXPECT_EQ(value("SELECT number FROM `order` WHERE uuid = 'same'").toString(), "1");
    EXPECT_EQ(value("SELECT comment FROM `order` WHERE uuid = 'newer'").toString(), "stored");
    EXPECT_EQ(value("SELECT number || '/' || comment FROM `order` WHERE uuid = 'fresh'").toString(),
              "3/second change");
    EXPECT_EQ(value("SELECT COUNT(*) FROM `order`").toInt(), 3);
    EXPECT_EQ(value("SELECT COUNT(*) FROM menu").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM config").toInt(), 0);
    QMutexLocker lock(&mutex);
    ASSERT_EQ(handedOn.size(), 1);
    EXPECT_TRUE(handedOn.first().contains("menu"));
}

// A row the store refuses is skipped with a log line, alone or beside good
// rows, and the batch is taken: it is not failed (and sent again and again,
// with the sender's later batches waiting behind it) for a row the store will
// never take.
// The page limit each thread of the pool last took on the store's connection
// (a limit is a connection's own, and a batch runs on any of the threads).
QMutex limitsMutex;
QHash<QThread*, int> poolLimits;

// One round: as many tasks as the pool has threads, each waiting for all
// the others so that each runs on a thread of its own, set the limit.
void limitEachIdleThread(int pages)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    std::atomic<int> arrived{0};
    QList<QFuture<void>> runs;
    for (int i = 0; i < threads; ++i) {
        runs << QtConcurrent::run(pool, [&] {
            ++arrived;
            const QDeadlineTimer deadline(10000);
            while (arrived.load() < threads && !deadline.hasExpired())
                QThread::yieldCurrentThread();
            // A task the waiting thread took over itself (waitForFinished
            // runs a task no pool thread has started) sets nothing: that
            // thread runs no batch, and a limit it noted would never be
            // renewed when no later round happens to run there too.
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                return;
            QSqlQuery(DbConnectionManager::instance()->database())
                .exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
            QMutexLocker lock(&limitsMutex);
            poolLimits.insert(QThread::currentThread(), pages);
        });
    }
    for (QFuture<void>& run : runs)
        run.waitForFinished();
}

// Sets the limit on the threads of the pool, in rounds until every thread
// that ever took a limit has this one (a thread busy in one round is reached
// in a later one); false when that did not come about.
bool limitPoolStorePages(int pages)
{
    const QDeadlineTimer deadline(60000);
    do {
        limitEachIdleThread(pages);
        QMutexLocker lock(&limitsMutex);
        if (std::all_of(poolLimits.cbegin(), poolLimits.cend(), [pages](int limit) { return limit == pages; }))
            return true;
    } while (!deadline.hasExpired());
    return false;
}

// A store that runs out of room in the middle of a batch (SQLITE_FULL at a
// page limit, wherever the room ends). A table whose write fails is undone
// alone and the batch is reported failed, as for any refused table. But when
// the failed statement is a lone row's insert, SQLite rolls the batch's whole
// transaction back: the tables before it are gone, and no table after it may
// then be written in a transaction of its own. Once there is room, the batch
// applies whole.
TEST_F(EntitiesUpdaterTest, NoTableIsWrittenAloneOnceTheStoreRolledTheBatchBack)
{
    // The pool's threads stay while the test runs, each with the limit it took.
    struct KeepPoolThreads
    {
        const int expiry = QThreadPool::globalInstance()->expiryTimeout();
        KeepPoolThreads() { QThreadPool::globalInstance()->setExpiryTimeout(-1); }
        ~KeepPoolThreads() { QThreadPool::globalInstance()->setExpiryTimeout(expiry); }
    } keep;
    const auto pragma = [this](const char* name) { return value(QStringLiteral("PRAGMA ") + name).toInt(); };
    // A full store rolls the whole transaction back only in a statement that
    // keeps no journal of its own, which one that fires a trigger does: the
    // triggers that note a row's time before its first noted change go.
    for (const char* table : {"client", "order", "receipt_item"}) {
        for (const char* when : {"insert", "update"})
            store.exec(QStringLiteral("DROP TRIGGER local_sync_base_%1_%2").arg(table, when));
    }
    // In the batch's order: three clients, one large order (a lone row), three items.
    QJsonArray clients, items;
    for (int i = 0; i < 3; ++i) {
        clients.append(QJsonObject{{"uuid", QStringLiteral("c%1").arg(i)}, {"name", "Гость"}, {"is_active", 1},
                                   {"is_male", 0}, {"updated_at", 10}});
        items.append(QJsonObject{{"uuid", QStringLiteral("i%1").arg(i)}, {"receipt_uuid", "r"}, {"updated_at", 10}});
    }
    const QJsonArray orders{QJsonObject{
        {"uuid", "o"}, {"shift_uuid", "s"}, {"number", "1"}, {"comment", QString(12000, QLatin1Char('o'))},
        {"updated_at", 10}}};
    const QJsonObject batch{{"client", clients}, {"order", orders}, {"receipt_item", items}};
    const auto counts = [this] {
        return QStringList{value("SELECT COUNT(*) FROM client").toString(), value("SELECT COUNT(*) FROM `order`").toString(),
                           value("SELECT COUNT(*) FROM receipt_item").toString()}
            .join('/');
    };
    int rolledBack = 0;
    int applied = 0;
    for (int room = 0; room <= 24; ++room) {
        SCOPED_TRACE(room);
        store.exec("DELETE FROM client");
        store.exec("DELETE FROM `order`");
        store.exec("DELETE FROM receipt_item");
        store.exec("DELETE FROM local_sync_field_version");
        store.exec("VACUUM");
        ASSERT_EQ(pragma("freelist_count"), 0);
        ASSERT_TRUE(limitPoolStorePages(pragma("page_count") + room));
        LogCapture log;
        const QFuture<int> done = updater.update(batch);
        ASSERT_TRUE(waitForFuture(done));
        bool failed = false;
        try {
            QFuture<void>(done).waitForFinished();
        } catch (const AppException&) {
            failed = true;
        }
        ASSERT_TRUE(limitPoolStorePages(1073741823));
        const QString stored = counts();
        if (!failed) {
            ++applied;
            EXPECT_EQ(stored, "3/1/3");
        } else if (stored.startsWith("0/")) {
            // The clients went with the rolled-back transaction: so did everything after them.
            ++rolledBack;
            EXPECT_EQ(stored, "0/0/0") << log.messages().join('\n').toStdString();
        }
        if (failed) {
            apply(batch);
            EXPECT_EQ(counts(), "3/1/3");
        }
    }
    // The room ran out in the lone row's insert at least once, and it sufficed at last.
    EXPECT_GT(rolledBack, 0);
    EXPECT_GT(applied, 0);
}

TEST_F(EntitiesUpdaterTest, ARefusedRowIsSkippedAloneOrBesideOthersAndTheBatchIsTaken)
{
    // Without the receipt it belongs to: kept aside until a change set that
    // names it comes (never written as it is); a shift the store refuses (a
    // trigger of the test's) is skipped with a line of its own.
    store.exec("CREATE TRIGGER refuse_bad_shift BEFORE INSERT ON shift WHEN NEW.uuid = 'bad' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QJsonObject badItem{{"uuid", "bad"}, {"updated_at", 1}};
    struct Case
    {
        const char* table;
        QJsonArray rows;
        const char* operation;
        const char* good; // the uuid of a good row written beside it
        bool kept;        // kept aside rather than refused by the store
    };
    const Case cases[] = {
        {"receipt_item", {QJsonObject{{"uuid", "good"}, {"receipt_uuid", "r"}, {"updated_at", 1}}, badItem},
         "updateReceiptItem", "good", true},
        {"receipt_item", {badItem}, "updateReceiptItem", nullptr, true},
        {"receipt_payment", {badItem}, "updateReceiptPayment", nullptr, true},
        {"shift",
         {QJsonObject{{"uuid", "bad"}, {"type", "personal"}, {"number", 2}, {"created_at", 1}, {"updated_at", 1}},
          QJsonObject{{"uuid", "good"}, {"type", "personal"}, {"number", 1}, {"created_at", 1}, {"updated_at", 1}}},
         "updateShift", "good", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + (c.good ? " beside a good row" : " alone"));
        LogCapture log;
        const QFuture<int> done = updater.update({{c.table, c.rows}});
        ASSERT_TRUE(waitForFuture(done));
        EXPECT_NO_THROW(QFuture<void>(done).waitForFinished());
        const QString table = QString::fromLatin1(c.table);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE uuid = 'bad'").arg(table)).toInt(), 0);
        if (c.good) {
            EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE uuid = ?").arg(table), {c.good}).toInt(), 1);
        }
        const QString line = c.kept ? QStringLiteral("[SYNCDB] op=hold_change table=\"%1\" uuid=\"bad\"").arg(table)
                                    : QStringLiteral("[SYNCDB] op=%1 status=error row=\"bad\"").arg(c.operation);
        EXPECT_EQ(log.matching(line).size(), 1) << log.messages().join('\n').toStdString();
    }
}

// A row whose value has another JSON type than its column is still applied:
// the value is converted ("12" for 12, 2.5 rounded for an integer), or takes
// its column's empty value with one log line naming table, uuid and key.
TEST_F(EntitiesUpdaterTest, BadlyTypedValuesAreConvertedOrDefaultedAndTheRowIsApplied)
{
    struct Case
    {
        const char* table;
        const char* row;       // the received row (its uuid is "t<index>")
        const char* column;    // the column read back
        QVariant expected;     // the stored value (null: NULL)
        const char* loggedKey; // the key of the one log line, or nullptr
    };
    const QList<Case> cases = {
        {"receipt_item", R"({"receipt_uuid":"r","quantity":"2"})", "quantity", 2, nullptr},
        {"receipt_item", R"({"receipt_uuid":"r","menu_id":"12"})", "menu_id", 12, nullptr},
        {"receipt_item", R"({"receipt_uuid":"r","price":12.5})", "price", 13, nullptr},
        {"receipt_item", R"({"receipt_uuid":"r","in_work":"1"})", "in_work", 1, nullptr},
        {"receipt_item", R"({"receipt_uuid":"r","in_work":"maybe"})", "in_work", 0, "in_work"},
        {"receipt_item", R"({"receipt_uuid":"r","comment":{"a":1}})", "comment", QVariant(), "comment"},
        {"receipt_item", R"({"receipt_uuid":"r","created_at":"2024-05-01 10:00"})", "created_at", 0, "created_at"},
        {"receipt_item", R"({"receipt_uuid":"r","updated_at":"1700000000"})", "updated_at", 1700000000LL, nullptr},
        {"order", R"({"shift_uuid":"s","number":17,"number_guests":2.5})", "number", "17", nullptr},
        {"order", R"({"shift_uuid":"s","number":"18","number_guests":[2]})", "number_guests", QVariant(), "number_guests"},
        {"receipt_item_status_at", R"({"receipt_item_uuid":"i","created_at":1,"updated_at":1,"preparing_at":"1700000001"})",
         "preparing_at", 1700000001LL, nullptr},
        {"client", R"({"is_active":1,"is_male":0,"phone_number":79990001122,"firstname":"Анна"})", "phone_number",
         "79990001122", nullptr},
    };
    QJsonObject batch;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        QJsonObject row = QJsonDocument::fromJson(cases.at(i).row).object();
        row.insert("uuid", QStringLiteral("t%1").arg(i));
        QJsonArray rows = batch.value(cases.at(i).table).toArray();
        rows.append(row);
        batch.insert(cases.at(i).table, rows);
    }
    LogCapture log;
    apply(batch);

    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case& c = cases.at(i);
        const QString uuid = QStringLiteral("t%1").arg(i);
        SCOPED_TRACE(std::string(c.table) + " " + c.row);
        ASSERT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM `%1` WHERE uuid = ?").arg(c.table), {uuid}).toInt(), 1);
        const QVariant stored =
            value(QStringLiteral("SELECT `%1` FROM `%2` WHERE uuid = ?").arg(c.column, c.table), {uuid});
        if (c.expected.isNull())
            EXPECT_TRUE(stored.isNull()) << stored.toString().toStdString();
        else
            EXPECT_EQ(stored.toString(), c.expected.toString());
        const QStringList lines = log.matching(QStringLiteral("uuid=\"%1\"").arg(uuid));
        if (!c.loggedKey) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(lines.size(), 1) << log.messages().join('\n').toStdString();
        EXPECT_TRUE(lines.first().contains(QStringLiteral("table=\"%1\"").arg(c.table))) << lines.first().toStdString();
        EXPECT_TRUE(lines.first().contains(QStringLiteral("key=\"%1\"").arg(c.loggedKey)))
            << lines.first().toStdString();
    }
}

// A peer's newer row over a stored one whose value has a type its column
// cannot take (an object or a list where a number or a text belongs, a text
// that holds no number) changes nothing of that field: it keeps the stored
// value, with one log line naming table, uuid and key, and the row's other
// fields are applied.
TEST_F(EntitiesUpdaterTest, AnUnreadableValueOfANewerRowKeepsTheStoredField)
{
    struct Case
    {
        const char* table;
        const char* stored;   // the stored row (uuid "k<index>", updated_at 100)
        const char* received; // the newer row (same uuid, updated_at 200)
        const char* kept;     // the column that keeps its stored value
        QVariant keptValue;
        const char* changed;  // the column the received row changes
        QVariant changedValue;
    };
    const QList<Case> cases = {
        {"receipt_item", R"({"receipt_uuid":"r","comment":"Аллергия на арахис","quantity":1})",
         R"({"comment":{"a":1},"quantity":2})", "comment", QStringLiteral("Аллергия на арахис"), "quantity", 2},
        {"receipt_item", R"({"receipt_uuid":"r","in_work":1,"quantity":1})", R"({"in_work":"maybe","quantity":3})",
         "in_work", 1, "quantity", 3},
        {"order", R"({"shift_uuid":"s","number":"17","number_guests":4})", R"({"number_guests":[2],"number":"18"})",
         "number_guests",
         4, "number", QStringLiteral("18")},
    };
    for (const bool stage : {false, true}) {
        QJsonObject batch;
        for (qsizetype i = 0; i < cases.size(); ++i) {
            QJsonObject row = QJsonDocument::fromJson(stage ? cases.at(i).received : cases.at(i).stored).object();
            row.insert("uuid", QStringLiteral("k%1").arg(i));
            row.insert("updated_at", stage ? 200 : 100);
            QJsonArray rows = batch.value(cases.at(i).table).toArray();
            rows.append(row);
            batch.insert(cases.at(i).table, rows);
        }
        LogCapture log;
        apply(batch);
        if (!stage)
            continue;
        for (qsizetype i = 0; i < cases.size(); ++i) {
            const Case& c = cases.at(i);
            const QString uuid = QStringLiteral("k%1").arg(i);
            SCOPED_TRACE(std::string(c.table) + " " + c.received);
            const auto column = [&](const char* name) {
                return value(QStringLiteral("SELECT `%1` FROM `%2` WHERE uuid = ?").arg(name, c.table), {uuid});
            };
            EXPECT_EQ(column(c.kept).toString(), c.keptValue.toString());
            EXPECT_EQ(column(c.changed).toString(), c.changedValue.toString());
            EXPECT_EQ(column("updated_at").toLongLong(), 200);
            const QStringList lines = log.matching(QStringLiteral("uuid=\"%1\"").arg(uuid));
            ASSERT_EQ(lines.size(), 1) << log.messages().join('\n').toStdString();
            EXPECT_TRUE(lines.first().contains(QStringLiteral("key=\"%1\"").arg(c.kept))) << lines.first().toStdString();
        }
    }
}

TEST_F(EntitiesUpdaterTest, AnOlderShiftChangeIsIgnoredAndANewerOneClosesTheShift)
{
    store.exec("INSERT INTO shift (uuid, type, number, created_at, updated_at) VALUES ('s1', 'general', 12, 100, 100)");
    Shift open;
    open.uuid = "s1";
    open.type = "general";
    open.number = 12;
    open.created_at = 100;
    open.updated_at = 100;
    env.generalShift.setValue(open);

    apply({{"shift", QJsonArray{shiftRow("s1", 50, 999)}}});
    EXPECT_EQ(value("SELECT IFNULL(closed_at, 0) FROM shift WHERE uuid = 's1'").toLongLong(), 0);
    EXPECT_TRUE(env.generalShift.value().isOpen());

    apply({{"shift", QJsonArray{shiftRow("s1", 150, 999)}}});
    EXPECT_EQ(value("SELECT closed_at FROM shift WHERE uuid = 's1'").toLongLong(), 999);
    EXPECT_FALSE(env.generalShift.value().isOpen());

    apply({{"shift", QJsonArray{shiftRow("s2", 160, 0)}}});
    EXPECT_EQ(env.generalShift.value().uuid, "s2");
    QMutexLocker lock(&mutex);
    EXPECT_EQ(shiftSignals, (QStringList{"close", "open"}));
}

TEST(EntitiesUpdaterAlert, NewItemsInWorkRaiseTheKitchenFlagOnce)
{
    TempStore store;
    installSchema(store);
    qApp->setProperty("SHORT_APP_NAME", "kt");
    AppEnv env;
    qApp->setProperty("SHORT_APP_NAME", QVariant());
    EntitiesUpdater updater(&env, nullptr);
    store.exec("INSERT INTO receipt_item (uuid, receipt_uuid, in_work, updated_at) VALUES ('old', 'r', 1, 1)");

    const QFuture<int> already = updater.update(
        {{"receipt_item", QJsonArray{QJsonObject{{"uuid", "old"}, {"in_work", true}, {"updated_at", 2}}}}});
    ASSERT_TRUE(waitForFuture(already));
    EXPECT_FALSE(env.newReceiptItems.value());

    const QFuture<int> fresh = updater.update({{"receipt_item", QJsonArray{QJsonObject{
                                                    {"uuid", "new"}, {"receipt_uuid", "r"}, {"in_work", true}}}}});
    ASSERT_TRUE(waitForFuture(fresh));
    EXPECT_TRUE(env.newReceiptItems.value());
}
