/*
 * Exercises the rule that a thread works on its own database connection: the default one on the
 * GUI thread, a named one elsewhere, and a separate "log-" one for the log store. Connections are
 * made from a template of settings, and the tests swap that template to see an existing thread
 * reopen on the new store. Worker supplies a thread that survives such a swap, while plain
 * QThreads and pool tasks cover threads that come and go. The manager is shared by all the tests,
 * so settings left in it reach the ones that run later.
 */
#include "tempstore.h"
#include "utils/dbconnectionmanager.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <functional>
#include <memory>

namespace {

// A thread of its own with an event loop; run() executes a function there and
// waits for it.
class Worker
{
public:
    // Calls queued to m_context are run by the event loop of m_thread, so moving the object there
    // is what makes run() execute on the worker.
    Worker()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
    }
    ~Worker()
    {
        // An object can be moved only from the thread it lives in, so the move back runs on the
        // worker itself. It has to come before quit(), since the blocking call needs a running
        // event loop. Afterwards m_context can be destroyed by the main thread.
        run([this] { m_context.moveToThread(QCoreApplication::instance()->thread()); });
        m_thread.quit();
        m_thread.wait();
    }
    // Blocks until the work has returned, so callers can capture locals by reference and read them
    // right after without a lock. Calling it from the worker itself would deadlock.
    void run(const std::function<void()>& work)
    {
        QMetaObject::invokeMethod(&m_context, work, Qt::BlockingQueuedConnection);
    }

private:
    QThread m_thread;
    QObject m_context;
};

// Returns the first column of the first row. A failed query and an empty result both give an
// invalid QVariant, which reads as 0 or an empty string, so a comparison with "wal" or a non-zero
// count fails in either case. The query ends with the function and leaves no statement open on the
// connection.
QVariant scalar(QSqlDatabase db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next())
        return {};
    return query.value(0);
}

} // namespace

TEST(DbConnectionManager, GuiThreadUsesTheDefaultConnection)
{
    TempStore store;
    DbConnectionManager* manager = DbConnectionManager::instance();
    ASSERT_NE(manager, nullptr);
    const QSqlDatabase first = manager->database();
    const QSqlDatabase second = manager->database();
    EXPECT_EQ(first.connectionName(), QLatin1String(QSqlDatabase::defaultConnection));
    EXPECT_EQ(second.connectionName(), QLatin1String(QSqlDatabase::defaultConnection));
    EXPECT_TRUE(first.isOpen());
    // The name a numbered connection would have on this thread is computed here and must not be
    // registered, even after two calls to database().
    EXPECT_FALSE(QSqlDatabase::contains(DbConnectionManager::threadConnectionName()))
        << "no numbered connection for the GUI thread";
    EXPECT_EQ(scalar(first, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
}

TEST(DbConnectionManager, EachThreadHasItsOwnConfiguredConnection)
{
    TempStore store;
    store.exec(QStringLiteral("CREATE TABLE t (v INTEGER)"));
    Worker worker;
    QString firstName, secondName, mode, expectedName;
    int timeout = 0;
    bool open = false;
    worker.run([&] {
        QSqlDatabase db = DbConnectionManager::instance()->database();
        firstName = db.connectionName();
        // Has to be asked on the worker, because the name depends on the calling thread.
        expectedName = DbConnectionManager::threadConnectionName();
        open = db.isOpen();
        mode = scalar(db, QStringLiteral("PRAGMA journal_mode")).toString();
        timeout = scalar(db, QStringLiteral("PRAGMA busy_timeout")).toInt();
        QSqlQuery(db).exec(QStringLiteral("INSERT INTO t VALUES (1)"));
        secondName = DbConnectionManager::instance()->database().connectionName();
    });
    EXPECT_EQ(firstName, expectedName);
    EXPECT_EQ(secondName, firstName) << "same thread, same connection";
    EXPECT_NE(firstName, QLatin1String(QSqlDatabase::defaultConnection));
    EXPECT_TRUE(open);
    EXPECT_EQ(mode, QStringLiteral("wal"));
    EXPECT_EQ(timeout, DbConnectionManager::BusyTimeoutMs);
    // The row was inserted through the worker's connection and is counted through the store, which
    // shows that both reach the same database.
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 1);

    // Pool threads: every task sees its own thread's connection.
    const QList<int> tasks{1, 2, 3, 4, 5, 6, 7, 8};
    // Tasks may share a pool thread, so the check is not for eight different names but that the
    // connection a task gets carries the name of the thread it runs on.
    const QList<bool> matches = QtConcurrent::blockingMapped(tasks, [](int) {
        QSqlDatabase db = DbConnectionManager::instance()->database();
        return db.connectionName() == DbConnectionManager::threadConnectionName() && db.isOpen()
            && scalar(db, QStringLiteral("PRAGMA journal_mode")).toString() == QLatin1String("wal");
    });
    for (bool match : matches)
        EXPECT_TRUE(match);
}

// A terminal runs for days; the pool's threads end after a while idle and
// new ones take their place. A thread that ends leaves no connection behind
// (each held the store's files open), also after a reopen on a new template.
TEST(DbConnectionManager, AThreadThatEndsLeavesNoConnectionBehind)
{
    TempStore store;
    store.exec(QStringLiteral("CREATE TABLE t (v INTEGER)"));
    // Taken once the store is in use, so the connections that exist for the test itself don't
    // count as left behind.
    const QStringList before = QSqlDatabase::connectionNames();
    QStringList names;
    for (int n = 0; n < 5; ++n) {
        std::unique_ptr<QThread> thread(QThread::create([&names, n] {
            QSqlDatabase db = DbConnectionManager::instance()->database();
            QSqlQuery(db).exec(QStringLiteral("INSERT INTO t VALUES (%1)").arg(n));
            // Opens the thread's second connection, the one for the log store, so that the cleanup
            // is checked for both kinds.
            DbConnectionManager::instance()->logDatabase();
            // The list needs no lock: a thread is waited for before the next one starts, and the
            // test reads the names only after the last has ended.
            names << db.connectionName() << DbConnectionManager::threadConnectionName(QStringLiteral("log-"));
        }));
        thread->start();
        ASSERT_TRUE(thread->wait(QDeadlineTimer(30000)));
    }
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 5) << "every thread wrote";
    const QStringList after = QSqlDatabase::connectionNames();
    for (const QString& name : std::as_const(names))
        EXPECT_FALSE(after.contains(name)) << name.toStdString() << " was left";
    // Catches connections under a name the threads did not report, which the loop above would
    // miss.
    for (const QString& name : after)
        EXPECT_TRUE(before.contains(name)) << name.toStdString() << " is new";
}

TEST(DbConnectionManager, ChangedTemplateReopensTheThreadConnection)
{
    TempStore first;
    first.exec(QStringLiteral("CREATE TABLE which (name TEXT)"));
    first.exec(QStringLiteral("INSERT INTO which VALUES ('first')"));
    // One worker serves both halves of the test, so the second call to database() comes from a
    // thread that already holds a connection to the first store.
    Worker worker;
    QString before, nameBefore;
    worker.run([&] {
        QSqlDatabase db = DbConnectionManager::instance()->database();
        nameBefore = db.connectionName();
        before = scalar(db, QStringLiteral("SELECT name FROM which")).toString();
    });
    EXPECT_EQ(before, QStringLiteral("first"));

    QTemporaryDir dir;
    const QString secondPath = dir.filePath(QStringLiteral("second.db"));
    {
        // The handle lives in a block of its own because removeDatabase() expects no QSqlDatabase
        // object to refer to the connection any more.
        QSqlDatabase second = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("second-setup"));
        second.setDatabaseName(secondPath);
        ASSERT_TRUE(second.open());
        QSqlQuery(second).exec(QStringLiteral("CREATE TABLE which (name TEXT)"));
        QSqlQuery(second).exec(QStringLiteral("INSERT INTO which VALUES ('second')"));
        second.setHostName(QStringLiteral("velmora"));
        DbConnectionManager::instance()->setDatabaseSettings(second);
        second.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("second-setup"));

    QString after, nameAfter, mode;
    worker.run([&] {
        QSqlDatabase db = DbConnectionManager::instance()->database();
        nameAfter = db.connectionName();
        after = scalar(db, QStringLiteral("SELECT name FROM which")).toString();
        mode = scalar(db, QStringLiteral("PRAGMA journal_mode")).toString();
    });
    // The table exists in both stores with a different row, so "second" can come only from the new
    // file, while the unchanged name below shows that the connection was replaced and not added.
    EXPECT_EQ(after, QStringLiteral("second"));
    EXPECT_EQ(nameAfter, nameBefore) << "reopened under the same name";
    EXPECT_EQ(mode, QStringLiteral("wal"));
}

TEST(DbConnectionManager, LogStoreConnectionsAreNamedPerThreadIncludingTheGuiThread)
{
    // Only names are compared here, so the test needs no configured log store.
    const QSqlDatabase log = DbConnectionManager::instance()->logDatabase();
    EXPECT_EQ(log.connectionName(), DbConnectionManager::threadConnectionName(QStringLiteral("log-")));
    EXPECT_EQ(DbConnectionManager::instance()->logDatabase().connectionName(), log.connectionName());
    EXPECT_NE(log.connectionName(), QLatin1String(QSqlDatabase::defaultConnection));
}

// A thread that asked for the log store before the log writer configured it
// still gets its later lines stored once the store is configured.
TEST(DbConnectionManager, EarlyLogConnectionIsReopenedOnceTheLogStoreIsConfigured)
{
    DbConnectionManager* manager = DbConnectionManager::instance();
    // The manager outlives single tests, so settings from an earlier one are cleared first; an
    // invalid QSqlDatabase stands for "no store".
    manager->setLogDatabaseSettings(QSqlDatabase()); // not configured yet
    Worker worker;
    bool openEarly = true;
    worker.run([&] { openEarly = manager->logDatabase().isOpen(); });
    EXPECT_FALSE(openEarly);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logs.db"));
    {
        QSqlDatabase logs = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("log-writer-test"));
        logs.setHostName(QStringLiteral("velmora"));
        logs.setDatabaseName(path);
        ASSERT_TRUE(DbConnectionManager::openConfigured(logs));
        QSqlQuery(logs).exec(QStringLiteral("CREATE TABLE log (message TEXT)"));
        manager->setLogDatabaseSettings(logs);
        logs.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("log-writer-test"));

    QString error;
    worker.run([&] {
        QSqlDatabase db = manager->logDatabase();
        QSqlQuery insert(db);
        if (!insert.exec(QStringLiteral("INSERT INTO log VALUES ('late line')")))
            error = insert.lastError().text();
        // The worker outlives the temporary directory, which is declared later and so destroyed
        // first. Closing here releases the file before the directory is removed.
        db.close();
    });
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();

    QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("log-check"));
    check.setDatabaseName(path);
    ASSERT_TRUE(check.open());
    // Counted through a separate connection, so the line must have reached the file and not just
    // the worker's connection.
    EXPECT_EQ(scalar(check, QStringLiteral("SELECT COUNT(*) FROM log")).toInt(), 1);
    check.close();
    // Assigning an empty handle drops the last reference to the connection before it is removed by
    // name.
    check = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("log-check"));
    // The configured file vanishes with the temporary directory, so later tests must not find
    // settings that point to it.
    manager->setLogDatabaseSettings(QSqlDatabase());
}
