/*
 * Drives an outbox of change records, kept in two SQLite tables, and checks what each call leaves
 * behind. The fixture creates both tables in a temporary store, and its tests call the model and
 * read the tables back with plain SQL. Two connected lambdas record the announced rows and the
 * thread on which each signal was delivered, so storage, counter, announcement and view reset can
 * be compared for one call. Calls return futures that are waited for before reading; a view reset
 * may arrive later and is waited for separately. The last test calls the repository functions
 * directly, without model or counter.
 */
#include "modeltestwait.h"
#include "appcore/envvariable.h"
#include "entities/shift.h"
#include "entities/user.h"
#include "exceptions/appexception.h"
#include "logcapture.h"
#include "models/syncmodel.h"
#include "repos/syncrepo.h"
#include "tempstore.h"
#include "utils/dbconnectionmanager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QThread>
#include <QtConcurrent>

#include <memory>

namespace {

// The outbox of the other terminals' link; the cloud's queue lacks `origin`.
const char* const OutboxColumns = "(id INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT NOT NULL, entity_uuid TEXT NOT "
                                  "NULL, name TEXT NOT NULL, body TEXT NOT NULL, is_sync NUMERIC NOT NULL, "
                                  "updated_by INTEGER, updated_at INTEGER, origin TEXT NOT NULL DEFAULT '')";
// Apart from `origin` this list equals the one above, which lets addRow() fill both tables with
// the same INSERT; in `sync` the omitted column takes its default ''.
const char* const HttpOutboxColumns = "(id INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT NOT NULL, entity_uuid TEXT NOT "
                                      "NULL, name TEXT NOT NULL, body TEXT NOT NULL, is_sync NUMERIC NOT NULL, "
                                      "updated_by INTEGER, updated_at INTEGER)";

// Runs a function on a thread of its own and waits for it. (Waiting on a
// QtConcurrent future may run a task that has not started on the waiting
// thread itself, which would hide what the code does off the GUI thread.)
Shift makeShift(const QString& uuid, int number)
{
    Shift shift;
    shift.uuid = uuid;
    shift.type = Shift::GENERAL_TYPE;
    shift.number = number;
    shift.created_at = 100;
    shift.updated_at = 200;
    // The field is marked by name as changed. The insert test relies on it when it expects
    // `number` in the announced body, for example 5 for s2.
    shift.markChanged("number");
    return shift;
}

class SyncModelTest : public ::testing::Test
{
protected:
    // The members are constructed before this body runs, so the model exists before its tables do.
    // The tables have to be there before a test makes its first model call.
    SyncModelTest()
    {
        store.exec(QStringLiteral("CREATE TABLE sync ") + QLatin1String(OutboxColumns));
        store.exec(QStringLiteral("CREATE TABLE http_sync ") + QLatin1String(HttpOutboxColumns));
        store.exec(QStringLiteral("CREATE TABLE shift (uuid TEXT PRIMARY KEY, number INTEGER)"));
        User user;
        // The model already holds a pointer to this variable, and the insert test expects 7 in
        // updated_by. The user must therefore be read after construction, not copied in the
        // constructor.
        user.id = 7;
        currentUser.setValue(user);
        // A direct connection runs the lambda on the emitting thread, so currentThread() names the
        // emitter. A queued delivery would move it to the model's thread and hide where the signal
        // came from. The lists have no lock; tests read them after the emitting work has finished.
        QObject::connect(&model, &SyncModel::inserted, &model, [this](const QList<Sync>& rows) {
            announced << rows;
            announceThreads << QThread::currentThread();
        }, Qt::DirectConnection);
        QObject::connect(&model, &QAbstractItemModel::modelReset, &model,
                         [this] { resetThreads << QThread::currentThread(); }, Qt::DirectConnection);
    }

    // Writes past the model, so its counter does not notice the row until update() counts again.
    // The table name goes into the text because SQL cannot bind an identifier; uuid, body and flag
    // are bound.
    void addRow(const QString& table, const QString& uuid, bool sent, const QString& body = QStringLiteral("{}"))
    {
        store.exec(QStringLiteral("INSERT INTO %1 (uuid, entity_uuid, name, body, is_sync, updated_by, updated_at) "
                                  "VALUES (?, 'e', 'order', ?, ?, 1, 2)")
                       .arg(table),
                   {uuid, body, sent ? 1 : 0});
    }

    int count(const QString& sql) const { return store.scalar(sql).toInt(); }

    // Declared before the model and therefore destroyed after it, so the store outlives the object
    // that works on it.
    TempStore store;
    EnvVariable<User> currentUser;
    SyncModel model{&currentUser};
    // One inner list per signal, so size() counts announcements, and an announcement without rows
    // still adds an entry.
    QList<QList<Sync>> announced;
    QList<QThread*> announceThreads;
    QList<QThread*> resetThreads;
};

} // namespace

TEST_F(SyncModelTest, InsertStoresOneRowPerRecordWithItsChangedFieldsAndAnnouncesThem)
{
    const QList<Shift> shifts = {makeShift(QStringLiteral("s1"), 4), makeShift(QStringLiteral("s2"), 5)};
    // Taken in whole seconds before the write. The stored time can be the same second or a later
    // one, which is why the check below is >= and not equality.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    model.insert(shifts).waitForFinished();

    QSqlQuery query(store.db());
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT * FROM sync ORDER BY id")));
    // AUTOINCREMENT ids grow with each insert, so walking the list in step with ORDER BY id also
    // checks that the records were stored in list order.
    for (const Shift& shift : shifts) {
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value("entity_uuid").toString(), shift.uuid);
        EXPECT_EQ(query.value("name").toString(), QStringLiteral("shift"));
        EXPECT_EQ(QJsonDocument::fromJson(query.value("body").toByteArray()).object(), shift.changesToJson());
        // The check above compares parsed objects and would accept other spacing. This one fixes
        // the stored text itself to the compact form.
        EXPECT_EQ(query.value("body").toString(),
                  QString::fromUtf8(QJsonDocument(shift.changesToJson()).toJson(QJsonDocument::Compact)));
        EXPECT_EQ(query.value("is_sync").toInt(), 0);
        EXPECT_EQ(query.value("updated_by").toInt(), 7);
        EXPECT_GE(query.value("updated_at").toLongLong(), before);
        // 32 hex digits and 4 hyphens make 36 characters; the form with braces would have 38.
        EXPECT_EQ(query.value("uuid").toString().size(), 36);
    }
    EXPECT_FALSE(query.next());

    EXPECT_EQ(model.rowCount(), 2);
    ASSERT_EQ(announced.size(), 1);
    ASSERT_EQ(announced.first().size(), 2);
    EXPECT_EQ(announced.first().at(1).entity_uuid, QStringLiteral("s2"));
    EXPECT_EQ(announced.first().at(1).body.value(QStringLiteral("number")).toInt(), 5);
    // Generated ids start at 1, so 0 shows that announced records do not carry the id of their
    // stored row. A listener has to identify them by uuid.
    EXPECT_EQ(announced.first().at(0).id, 0);
    ASSERT_TRUE(waitFor([&] { return resetThreads.size() == 1; }));
    EXPECT_EQ(resetThreads.first(), QThread::currentThread()) << "views are told on the model's thread";

    // An empty list stores nothing, still announces (an empty list) and resets.
    model.insert(QList<Shift>()).waitForFinished();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sync")), 2);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(announced.size(), 2);
    EXPECT_TRUE(announced.last().isEmpty());
}

// Follows the counter through every kind of change. It covers both tables together and is adjusted
// by arithmetic between two calls of update(), so it can drift from the stored state until the
// next one.
TEST_F(SyncModelTest, CounterFollowsUpdateStoresAndMarks)
{
    addRow(QStringLiteral("sync"), QStringLiteral("a"), false);
    addRow(QStringLiteral("sync"), QStringLiteral("b"), false);
    addRow(QStringLiteral("sync"), QStringLiteral("c"), true);
    addRow(QStringLiteral("http_sync"), QStringLiteral("h"), false);
    model.update().waitForFinished();
    // Unsent rows of both tables count: a, b and h make 3, while c is already sent.
    EXPECT_EQ(model.rowCount(), 3);

    Sync request;
    request.uuid = QStringLiteral("h2");
    request.entity_uuid = QStringLiteral("doc");
    request.name = QStringLiteral("orders");
    request.body = QJsonObject{{QStringLiteral("type_operation"), QStringLiteral("post")}};
    request.updated_by = 7;
    model.insertHttpSyncs({request}).waitForFinished();
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT updated_by FROM http_sync WHERE uuid = 'h2'")), 7);

    // The counter drops by the number of uuids passed, matched or not; update() restores the truth.
    model.synced({QStringLiteral("a"), QStringLiteral("nope")}).waitForFinished();
    // Two uuids were passed, so 4 - 2 = 2, although only "a" exists. In the table two rows are now
    // marked: c from the start and a.
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sync WHERE is_sync = 1")), 2);
    model.httpSynced({QStringLiteral("h")}).waitForFinished();
    EXPECT_EQ(model.rowCount(), 1);
    model.update().waitForFinished();
    // The recount finds b in one table and h2 in the other, so the counter goes from 1 back to 2.
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_TRUE(announced.isEmpty()) << "rows built by the caller are never announced";
}

TEST_F(SyncModelTest, UnsentRowsAreReadOldestFirstUpToTheLimit)
{
    addRow(QStringLiteral("sync"), QStringLiteral("a"), false, QStringLiteral("{\"k\":\"it's\"}"));
    addRow(QStringLiteral("sync"), QStringLiteral("b"), true);
    addRow(QStringLiteral("sync"), QStringLiteral("c"), false, QStringLiteral("[1]"));
    addRow(QStringLiteral("sync"), QStringLiteral("d"), false, QStringLiteral("not json"));
    struct Case {
        int limit;
        QStringList uuids;
    };
    // The limit counts unsent rows, so 2 gives a and c, passing over the sent b. Zero gives no
    // rows, and -1 means no limit, as a negative LIMIT does in SQLite.
    for (const Case& c : QList<Case>{{0, {}}, {2, {"a", "c"}}, {-1, {"a", "c", "d"}}}) {
        const QList<Sync> rows = model.unsyncEnities(c.limit).result();
        QStringList uuids;
        for (const Sync& row : rows)
            uuids << row.uuid;
        EXPECT_EQ(uuids, c.uuids) << c.limit;
    }
    const QList<Sync> rows = model.unsyncEnities(10).result();
    EXPECT_EQ(rows.at(0).body.value(QStringLiteral("k")).toString(), QStringLiteral("it's"));
    // "[1]" is valid JSON but no object, and "not json" does not parse. Both rows are still
    // returned, with an empty body, so one bad text does not hold up the others.
    EXPECT_TRUE(rows.at(1).body.isEmpty());
    EXPECT_TRUE(rows.at(2).body.isEmpty());
    EXPECT_TRUE(model.unsyncHttpEntities(10).result().isEmpty());
}

TEST_F(SyncModelTest, SupportModeTouchesNothing)
{
    // The rows give the operations something to change: "a" is unsent and could be marked by
    // synced(), "h" is sent and has the entity uuid 'e' that removeHttpEntity() is given below.
    addRow(QStringLiteral("sync"), QStringLiteral("a"), false);
    addRow(QStringLiteral("http_sync"), QStringLiteral("h"), true);
    model.setSupportMode(true);
    Sync row;
    row.uuid = QStringLiteral("x");
    const QList<std::pair<const char*, std::function<VoidFuture()>>> operations = {
        {"insert<T>", [&] { return model.insert(makeShift(QStringLiteral("s"), 1)); }},
        {"insert rows", [&] { return model.insert(QList<Sync>{row}); }},
        {"insertHttpSyncs", [&] { return model.insertHttpSyncs({row}); }},
        {"synced", [&] { return model.synced({QStringLiteral("a")}); }},
        {"httpSynced", [&] { return model.httpSynced({QStringLiteral("h")}); }},
        {"update", [&] { return model.update(); }},
        {"removeOldEntity", [&] { return model.removeOldEntity(); }},
        {"removeHttpEntity", [&] { return model.removeHttpEntity(QStringLiteral("e")); }},
    };
    // isFinished() is asked without waiting first, so a call that had started background work
    // could show up here as unfinished.
    for (const auto& [name, operation] : operations)
        EXPECT_TRUE(operation().isFinished()) << name;
    EXPECT_TRUE(model.unsyncEnities(10).result().isEmpty());
    EXPECT_TRUE(model.insertInTransaction(store.db(), makeShift(QStringLiteral("s"), 1)).isEmpty());
    // Delivers a reset that might have been posted to this thread; without it the empty
    // resetThreads below would prove little.
    QCoreApplication::processEvents();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sync")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sync WHERE is_sync = 1")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM http_sync")), 1);
    // The unsent row "a" would count as 1, so 0 shows that update() did not count either.
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(announced.isEmpty());
    EXPECT_TRUE(resetThreads.isEmpty());
}

TEST_F(SyncModelTest, FailedOutboxWriteFailsTheCallerAndRollsItsTransactionBack)
{
    // A flow on a pool thread writes its row and the outbox row in one
    // transaction; when the outbox write fails, nothing of the change stays.
    struct Case {
        const char* name;
        std::function<void(const QSqlDatabase&, const Shift&)> writeOutbox;
    };
    // waitForFinished() rethrows an exception kept in the future, so the future-based call and the
    // direct call end in the same catch block below.
    const QList<Case> cases = {
        {"insert<T> future", [this](const QSqlDatabase&, const Shift& s) { model.insert(s).waitForFinished(); }},
        {"insertInTransaction",
         [this](const QSqlDatabase& db, const Shift& s) { model.insertInTransaction(db, s); }},
    };
    store.exec(QStringLiteral("DROP TABLE sync"));
    for (const Case& c : cases) {
        LogCapture log;
        bool failed = false;
        onWorker([&] {
            // Asked for inside the worker because a Qt SQL connection belongs to the thread that
            // opened it.
            QSqlDatabase db = DbConnectionManager::instance()->database();
            QSqlQuery query(db);
            // IMMEDIATE takes the write lock at once, while a plain BEGIN would wait until the
            // first write.
            query.exec(QStringLiteral("BEGIN IMMEDIATE"));
            query.exec(QStringLiteral("INSERT INTO shift (uuid, number) VALUES ('s1', 1)"));
            try {
                c.writeOutbox(db, makeShift(QStringLiteral("s1"), 1));
                // Reached if the outbox write did not throw. A swallowed failure would thus commit
                // the shift row, and the count of 0 below would catch it.
                query.exec(QStringLiteral("COMMIT"));
            } catch (const AppException&) {
                failed = true;
                query.exec(QStringLiteral("ROLLBACK"));
            }
        });
        EXPECT_TRUE(failed) << c.name;
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM shift")), 0) << c.name;
        ASSERT_EQ(log.lines().size(), 1) << c.name;
        EXPECT_TRUE(log.lines().first().message.startsWith(
            QStringLiteral("[MODEL][SYNC] op=save status=error msg=\"")))
            << log.lines().first().message.toStdString();
        EXPECT_TRUE(log.lines().first().message.contains(QStringLiteral("\" desc=\"no such table: sync")));
        EXPECT_EQ(log.lines().first().level, 3);
    }
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(announced.isEmpty());
}

TEST_F(SyncModelTest, InsertInTransactionAnnouncesOnlyAfterTheCallerCommitted)
{
    QList<Sync> rows;
    // Starts at -1 so that the 0 expected below must come from the worker and cannot be a leftover
    // initial value.
    int countBeforeAnnounce = -1;
    onWorker([&] {
        QSqlDatabase db = DbConnectionManager::instance()->database();
        QSqlQuery query(db);
        query.exec(QStringLiteral("BEGIN IMMEDIATE"));
        query.exec(QStringLiteral("INSERT INTO shift (uuid, number) VALUES ('s1', 1)"));
        // This call stores the rows and returns them without counting or announcing. The caller
        // passes them to announce() after COMMIT; earlier, a listener could react to rows that a
        // rollback still removes.
        rows = model.insertInTransaction(db, QList<Shift>{makeShift(QStringLiteral("s1"), 1)});
        query.exec(QStringLiteral("COMMIT"));
        countBeforeAnnounce = model.rowCount();
        model.announce(rows);
    });
    EXPECT_EQ(countBeforeAnnounce, 0);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sync WHERE entity_uuid = 's1'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM shift")), 1);
    EXPECT_EQ(model.rowCount(), 1);
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced.first().first().uuid, rows.first().uuid);
    EXPECT_NE(announceThreads.first(), QThread::currentThread());
    ASSERT_TRUE(waitFor([&] { return resetThreads.size() == 1; }));
    EXPECT_EQ(resetThreads.first(), QThread::currentThread());
}

TEST_F(SyncModelTest, ABurstOfChangesOffTheModelsThreadEndsWithAResetThatSeesTheLastCount)
{
    QList<int> countsAtReset;
    // Reads the counter while the reset is being delivered, as a view would, to show which value
    // the views end up with.
    QObject::connect(&model, &QAbstractItemModel::modelReset, &model,
                     [&] { countsAtReset << model.rowCount(); }, Qt::DirectConnection);
    onWorker([&] {
        // One record per call, so the counter must reach 50 whatever number of resets is
        // delivered.
        for (int i = 0; i < 50; ++i)
            model.announce({Sync()});
    });
    ASSERT_TRUE(waitFor([&] { return !countsAtReset.isEmpty() && countsAtReset.last() == 50; }));
    // A reset still waiting serves the changes after it was posted.
    QCoreApplication::processEvents();
    EXPECT_LT(countsAtReset.size(), 50);
    EXPECT_EQ(countsAtReset.last(), 50);
    for (QThread* thread : resetThreads)
        EXPECT_EQ(thread, QThread::currentThread());
}

TEST_F(SyncModelTest, TrimmingKeepsUnsentRowsAndTheNewest5000SentOnes)
{
    QSqlQuery query(store.db());
    // One transaction around the 5006 inserts; outside a transaction SQLite would commit each
    // insert on its own.
    query.exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < 3; ++i)
        addRow(QStringLiteral("sync"), QStringLiteral("u%1").arg(i), false);
    // One more than the 5000 that may stay, the smallest number that forces a deletion. addRow()
    // gives them the same updated_at, so the oldest is the one inserted first, s0.
    for (int i = 0; i < 5001; ++i)
        addRow(QStringLiteral("sync"), QStringLiteral("s%1").arg(i), true);
    addRow(QStringLiteral("http_sync"), QStringLiteral("h1"), true);
    addRow(QStringLiteral("http_sync"), QStringLiteral("h2"), false);
    query.exec(QStringLiteral("COMMIT"));

    model.removeOldEntity(30).waitForFinished();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sync WHERE is_sync = 0")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sync WHERE is_sync = 1")), 5000);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sync WHERE uuid = 's0'")), 0) << "the oldest sent row goes";
    // The sent h1 goes and the unsent h2 stays: the allowance of 5000 sent rows does not extend to
    // this table.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM http_sync")), 1);

    addRow(QStringLiteral("http_sync"), QStringLiteral("h3"), true);
    store.exec(QStringLiteral("UPDATE http_sync SET entity_uuid = 'doc'"));
    model.removeHttpEntity(QStringLiteral("doc' OR 1=1 --")).waitForFinished();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM http_sync")), 2) << "the uuid is a bound value";
    // Removes both rows of the entity, the unsent h2 as well as the sent h3, so this call does not
    // look at the sent flag.
    model.removeHttpEntity(QStringLiteral("doc")).waitForFinished();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM http_sync")), 0);

    store.exec(QStringLiteral("DROP TABLE http_sync"));
    LogCapture log;
    // A failed clean-up is logged and its future still ends normally, unlike a failed insert or
    // count, which throws from the future.
    EXPECT_NO_THROW(model.removeOldEntity().waitForFinished());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().message.startsWith(QStringLiteral("[MODEL][SYNC] op=remove status=error msg=")));
}

TEST_F(SyncModelTest, FailedCountIsLoggedKeepsTheCounterAndStaysInTheFuture)
{
    model.insert(makeShift(QStringLiteral("s1"), 1)).waitForFinished();
    // One missing table is enough to make the count fail, even though `sync` can still be read.
    // The counter must keep the 1 from the insert above and not fall to 0 or to a partial sum.
    store.exec(QStringLiteral("DROP TABLE http_sync"));
    LogCapture log;
    EXPECT_THROW(model.update().waitForFinished(), AppException);
    EXPECT_EQ(model.rowCount(), 1);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().message.startsWith(QStringLiteral("[MODEL][SYNC] op=load status=error msg=")));
}

TEST(SyncRepo, StoresTextsVerbatimAndLongListsWholeOrNotAtAll)
{
    TempStore store;
    store.exec(QStringLiteral("CREATE TABLE sync ") + QLatin1String(OutboxColumns));

    // Quotes, percent marks and SQL text must come back unchanged. Pasting the values into the
    // statement would break on the quote, and filling it with arg() could replace %1 inside the
    // data.
    Sync tricky;
    tricky.uuid = QStringLiteral("t");
    tricky.entity_uuid = QStringLiteral("it's %1");
    tricky.name = QStringLiteral("order");
    tricky.body = QJsonObject{{QStringLiteral("comment"), QStringLiteral("O'Brien %5 %1'); DROP TABLE sync; --")}};
    tricky.updated_by = 3;
    tricky.updated_at = 1700000000;
    SyncRepo::insert({tricky}).waitForFinished();
    Sync read;
    {
        // The block ends the query before the writes below; a SELECT that has not been read to its
        // end keeps its statement, and with it a read lock, open.
        QSqlQuery query(store.db());
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT * FROM sync")) && query.next());
        read.fromQuery(query);
    }
    EXPECT_EQ(read.entity_uuid, tricky.entity_uuid);
    EXPECT_EQ(read.body, tricky.body);
    EXPECT_EQ(read.updated_by, 3);
    EXPECT_EQ(read.updated_at, 1700000000);

    // 1200 rows take three statements; a failure in the last one keeps none of them.
    QList<Sync> rows(1200, tricky);
    for (int i = 0; i < rows.size(); ++i)
        rows[i].uuid = QStringLiteral("r%1").arg(i);
    rows[1100].uuid = QStringLiteral("bad");
    // RAISE(ABORT) undoes just the statement that failed, not the ones before it. The count of 1
    // below, the row `tricky`, therefore shows that the whole list runs in one transaction.
    store.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON sync WHEN NEW.uuid = 'bad' BEGIN "
                              "SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_THROW(SyncRepo::insert(rows).waitForFinished(), AppException);
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT count(*) FROM sync")).toInt(), 1);
    rows[1100].uuid = QStringLiteral("fine");
    SyncRepo::insert(rows).waitForFinished();
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT count(*) FROM sync")).toInt(), 1201);
    // `tricky` has id 1, r0 gets 2 and r1199 gets 1201. The failed attempt leaves no gap because
    // SQLite rolls its AUTOINCREMENT sequence back too.
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT max(id) FROM sync WHERE uuid = 'r1199'")).toInt(), 1201)
        << "rows keep their list order";

    // Bound as a value, the second text matches no uuid, so r0 is the one row marked and the table
    // keeps its content.
    SyncRepo::synced({QStringLiteral("r0"), QStringLiteral("x'); DELETE FROM sync; --")}).waitForFinished();
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT count(*) FROM sync WHERE is_sync = 1")).toInt(), 1);
    EXPECT_TRUE(SyncRepo::synced({}).isFinished());

    store.exec(QStringLiteral("DELETE FROM sync"));
    // The two receipt rows are expected to go. The shift row is unsent as well and stays, so being
    // unsent is not enough to be deleted; the order row, already sent, stays too.
    const QList<std::pair<QString, bool>> outbox = {{"order", true}, {"shift", false}, {"receipt_item", false},
                                                    {"receipt", false}};
    for (const auto& [name, sent] : outbox)
        store.exec(QStringLiteral("INSERT INTO sync (uuid, entity_uuid, name, body, is_sync) VALUES ('u', 'e', ?, "
                                  "'{}', ?)"),
                   {name, sent ? 1 : 0});
    SyncRepo::deleteOrderWithContentSyncs().waitForFinished();
    QSqlQuery query(store.db());
    query.exec(QStringLiteral("SELECT name FROM sync ORDER BY id"));
    QStringList left;
    while (query.next())
        left << query.value(0).toString();
    EXPECT_EQ(left, QStringList({"order", "shift"}));
}
