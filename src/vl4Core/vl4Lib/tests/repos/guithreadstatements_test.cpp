#include "repostore.h"

#include "api/asyncsqlquery.h"
#include "devices/shared/continuation.h"
#include "entities/order.h"
#include "exceptions/dbexception.h"
#include "repos/entityrepo.h"
#include "repos/readerquery.h"
#include "services/kkt/synckktdevice.h"

#include "utils/dbconnectionmanager.h"
#include "utils/sqlitestatement.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QThread>

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Statements asked for on the GUI thread run on the pool, each with the pool
// thread's own connection. Those connections are opened without SQLite's own
// lock, so nothing of them may be touched from another thread: not a row
// read, not a query finished or destroyed. These tests watch every
// connection the pool opens: each event of a statement (its start, each row,
// its end when it is finished or reset) must happen on the thread that opened
// the connection.

namespace {

// The connections opened while a test watches, with the thread of each, and
// what happened on another thread. Kept for the whole program: a pool
// thread's connection may outlive the test that opened it.
struct Watch
{
    struct Connection
    {
        sqlite3* db = nullptr;
        Qt::HANDLE owner = nullptr;
    };

    QMutex mutex;
    std::vector<Connection*> connections;
    int opened = 0; // since the test began
    QStringList foreign;
    std::atomic<bool> armed{false};

    static Watch& instance()
    {
        static Watch* watch = new Watch;
        return *watch;
    }

    static int onEvent(unsigned type, void* context, void* statement, void*)
    {
        Watch& watch = instance();
        const auto* connection = static_cast<const Connection*>(context);
        if (!watch.armed.load() || connection->owner == QThread::currentThreadId())
            return 0;
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        QMutexLocker lock(&watch.mutex);
        watch.foreign << QStringLiteral("%1 on another thread: %2")
                             .arg(type == SQLITE_TRACE_ROW ? QStringLiteral("a row")
                                                           : type == SQLITE_TRACE_PROFILE ? QStringLiteral("an end")
                                                                                          : QStringLiteral("a start"),
                                  QString::fromUtf8(sql ? sql : ""));
        return 0;
    }

    // Called by SQLite in every sqlite3_open on the opening thread.
    static int onOpen(sqlite3* db, const char**, const sqlite3_api_routines*)
    {
        Watch& watch = instance();
        auto* connection = new Connection{db, QThread::currentThreadId()};
        {
            QMutexLocker lock(&watch.mutex);
            watch.connections.push_back(connection);
            ++watch.opened;
        }
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW | SQLITE_TRACE_PROFILE, &Watch::onEvent, connection);
        return SQLITE_OK;
    }
};

class GuiThreadStatementsTest : public RepoStore
{
protected:
    void SetUp() override
    {
        RepoStore::SetUp();
        // Every pool thread opens its connection again on this test's store
        // at its first statement, and so comes under the watch.
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Watch::onOpen));
        {
            QMutexLocker lock(&Watch::instance().mutex);
            Watch::instance().foreign.clear();
            Watch::instance().opened = 0;
        }
        Watch::instance().armed.store(true);
        store.exec(QStringLiteral("INSERT INTO `order` (uuid, number) VALUES ('o-1', '1'), ('o-2', '2')"));
        store.exec(QStringLiteral("INSERT INTO kkt (uuid, terminal_user_id) VALUES ('k-1', 5)"));
    }

    void TearDown() override
    {
        Watch::instance().armed.store(false);
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Watch::onOpen));
        RepoStore::TearDown();
    }

    static QStringList foreign()
    {
        QMutexLocker lock(&Watch::instance().mutex);
        return Watch::instance().foreign;
    }

    // The statements of this text that the connections of the pool hold, each
    // connection looked at by its own thread: every pool thread runs one count,
    // all of them at once.
    static int heldOnThePool(const QString& sql)
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        EXPECT_TRUE(pool->waitForDone(30000)) << "the pool's work did not end";
        const int threads = pool->maxThreadCount();
        QSemaphore started;
        std::atomic<int> held{0};
        std::vector<QFuture<void>> counts;
        for (int i = 0; i < threads; ++i) {
            counts.push_back(QtConcurrent::run(pool, [&] {
                started.release();
                // Holds this thread until every count has a thread of its own
                // (a safety net of 30 s: the count is then made without it).
                if (started.tryAcquire(threads, 30000))
                    started.release(threads);
                sqlite3* db = SqliteStatement::handleOf(DbConnectionManager::instance()->database());
                for (sqlite3_stmt* statement = sqlite3_next_stmt(db, nullptr); statement;
                     statement = sqlite3_next_stmt(db, statement)) {
                    if (QString::fromUtf8(sqlite3_sql(statement)) == sql)
                        ++held;
                }
            }));
        }
        for (const QFuture<void>& count : counts)
            waitFor(count);
        return held.load();
    }

    static int poolConnections()
    {
        QMutexLocker lock(&Watch::instance().mutex);
        return Watch::instance().opened;
    }
};

// Each way of running a statement from the GUI thread, many times over with
// the futures held until all have finished and been looked at: a future that
// the GUI thread drops last must not take a query of the pool with it, and no
// future may keep one. Statements run afresh are gone once their task ends;
// a statement kept for reuse is one per pool thread, whatever the number of
// futures.
TEST_F(GuiThreadStatementsTest, StatementsAskedForOnTheGuiThreadStayOnThePoolThread)
{
    const QString byUuid = QStringLiteral("SELECT * FROM `order` WHERE uuid = ?");
    const QString write = QStringLiteral("UPDATE `order` SET number = '1' WHERE uuid = 'o-1'");
    const QString all = QStringLiteral("SELECT * FROM `order` WHERE uuid = 'o-1'");
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    struct Case
    {
        const char* name;
        QString sql;
        int mostHeld;
        std::function<QFuture<QString>()> run;
    };
    const Case cases[] = {
        {"a write", write, 0, [&] { return vl::then(AsyncSQLQuery::exec(write), [] { return QStringLiteral("1"); }); }},
        {"rows read by a function", byUuid, 0, [&] {
             return AsyncSQLQuery::read(byUuid, {QStringLiteral("o-1")}, [](QSqlQuery& query) {
                 return query.next() ? query.value(QStringLiteral("number")).toString() : QString();
             });
         }},
        {"device rows", EntityRepo::terminalUserSelect(QStringLiteral("kkt")), 0, [] {
             return vl::then(EntityRepo::selectForTerminalUser<Kkt::SyncKktDevice>(QStringLiteral("kkt"), 5),
                             [](const QList<Kkt::SyncKktDevice>& rows) { return rows.size() == 1 ? QStringLiteral("1") : QString(); });
         }},
        {"one record", byUuid, threads, [&] {
             return vl::then(ReaderQuery::one<Order>(byUuid, {QStringLiteral("o-1")}), [](const Order& order) { return order.number; });
         }},
        {"a list of records", all, threads, [&] {
             return vl::then(ReaderQuery::list<Order>(all),
                             [](const QList<Order>& orders) { return orders.isEmpty() ? QString() : orders.first().number; });
         }},
        {"one value", byUuid, threads, [&] {
             return ReaderQuery::value<QString>(byUuid, {QStringLiteral("o-1")}, QStringLiteral("number"), QString(),
                                                [](const QVariant& value) { return value.toString(); });
         }},
        {"a column", byUuid, threads, [&] {
             return vl::then(ReaderQuery::values<QString>(byUuid, {QStringLiteral("o-1")}, QStringLiteral("number"),
                                                          [](const QVariant& value) { return value.toString(); }),
                             [](const QList<QString>& numbers) { return numbers.value(0); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QFuture<QString>> futures;
        for (int i = 0; i < 100; ++i)
            futures.push_back(c.run());
        for (const QFuture<QString>& future : futures) {
            waitFor(future);
            EXPECT_EQ(future.result(), QStringLiteral("1"));
        }
        EXPECT_LE(heldOnThePool(c.sql), c.mostHeld);
    }
    EXPECT_GT(poolConnections(), 0) << "no connection of the pool came under the watch";
    EXPECT_EQ(foreign(), QStringList());
}

// The function that reads the rows runs where the statement ran, also when
// the statement ended before anything waited for it.
TEST_F(GuiThreadStatementsTest, RowsAreReadOnThePoolThreadThatRanTheStatement)
{
    QThread* reader = nullptr;
    QFuture<int> rows = AsyncSQLQuery::read(QStringLiteral("SELECT uuid FROM `order` ORDER BY uuid"), {},
                                            [&reader](QSqlQuery& query) {
                                                reader = QThread::currentThread();
                                                int count = 0;
                                                while (query.next())
                                                    ++count;
                                                return count;
                                            });
    waitFor(rows);
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(30000)) << "the pool's work did not end";
    // Attached once everything has ended: only the count comes back.
    const QFuture<int> doubled = rows.then([](int count) { return count * 2; });
    EXPECT_EQ(rows.result(), 2);
    EXPECT_EQ(doubled.result(), 4);
    ASSERT_NE(reader, nullptr);
    EXPECT_NE(reader, QThread::currentThread());
    EXPECT_EQ(foreign(), QStringList());
}

// A GUI thread that waits for its statement before a pool thread is free
// runs the task itself (Qt takes a queued task into the waiting thread), with
// the GUI thread's own connection.
TEST_F(GuiThreadStatementsTest, AGuiThreadThatWaitsBeforeThePoolStartsRunsTheStatementItself)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    QSemaphore busy;
    QSemaphore release;
    std::vector<QFuture<void>> holds;
    for (int i = 0; i < threads; ++i) {
        holds.push_back(QtConcurrent::run(pool, [&] {
            busy.release();
            // A safety net of 30 s, should the reads below wait for the pool.
            release.tryAcquire(1, 30000);
        }));
    }
    const bool held = busy.tryAcquire(threads, 30000); // every pool thread is held
    const std::shared_ptr<void> letGo(nullptr, [&](void*) {
        release.release(threads);
        for (const QFuture<void>& hold : holds)
            waitFor(hold);
    });
    ASSERT_TRUE(held);

    const QString byUuid = QStringLiteral("SELECT * FROM `order` WHERE uuid = ?");
    EXPECT_EQ(ReaderQuery::one<Order>(byUuid, {QStringLiteral("o-2")}).result().number, QStringLiteral("2"));
    EXPECT_EQ(ReaderQuery::list<Order>(QStringLiteral("SELECT * FROM `order` ORDER BY uuid")).result().size(), 2);
    EXPECT_EQ(ReaderQuery::value<QString>(byUuid, {QStringLiteral("o-1")}, QStringLiteral("number"), QString(),
                                          [](const QVariant& value) { return value.toString(); })
                  .result(),
              QStringLiteral("1"));
    EXPECT_EQ(AsyncSQLQuery::read(byUuid, {QStringLiteral("o-1")},
                                  [](QSqlQuery& query) { return query.next() ? query.value(1).isValid() : false; })
                  .result(),
              true);
    AsyncSQLQuery::exec(QStringLiteral("UPDATE `order` SET number = '3' WHERE uuid = 'o-2'")).waitForFinished();
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT number FROM `order` WHERE uuid = 'o-2'")).toString(), QStringLiteral("3"));

    EXPECT_EQ(foreign(), QStringList());
}

// A failed statement asked for on the GUI thread is the future's failure.
TEST_F(GuiThreadStatementsTest, AFailedStatementIsTheFuturesFailure)
{
    QFuture<void> write = AsyncSQLQuery::exec(QStringLiteral("INSERT INTO no_such_table VALUES (1)"));
    QFuture<int> read = AsyncSQLQuery::read(QStringLiteral("SELECT * FROM no_such_table"), {},
                                            [](QSqlQuery& query) { return int(query.next()); });
    QFuture<Order> record = ReaderQuery::one<Order>(QStringLiteral("SELECT * FROM no_such_table"));
    waitFor(write);
    waitFor(read);
    waitFor(record);
    EXPECT_THROW(write.waitForFinished(), DBException);
    EXPECT_THROW(read.waitForFinished(), DBException);
    EXPECT_THROW(record.waitForFinished(), DBException);
    EXPECT_EQ(foreign(), QStringList());
}

} // namespace
