#include "repostore.h"

#include "entities/order.h"
#include "exceptions/dbexception.h"
#include "repos/entityrepo.h"
#include "repos/writetransaction.h"
#include "utils/dbconnectionmanager.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QSqlQuery>
#include <QStringList>
#include <QTimer>

namespace {

class WriteTransactionTest : public RepoStore
{
protected:
    // A second connection to the same store, as another thread of the
    // program would hold it.
    QSqlDatabase otherConnection()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(store.path());
        EXPECT_TRUE(DbConnectionManager::openConfigured(db));
        return db;
    }
    void TearDown() override
    {
        QSqlDatabase::database(QStringLiteral("other"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }
};

Order order(const QString& uuid)
{
    Order order;
    order.uuid = uuid;
    order.number = QStringLiteral("1");
    return order;
}

} // namespace

// While another connection holds the write lock, a flow's transaction waits
// (busy timeout) instead of failing, and goes through once the lock is free.
// Asserted by order, not by time: the holder lets go only once the flow is
// under way, and the flow's transaction begins after the holder's commit.
TEST_F(WriteTransactionTest, LockedStoreWaitsThenSucceeds)
{
    {
        QSqlDatabase other = otherConnection();
        QSqlQuery hold(other);
        ASSERT_TRUE(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
        ASSERT_TRUE(hold.exec(QStringLiteral("INSERT INTO config (key, value) VALUES ('holder', 'x')")));
    }
    QMutex mutex;
    QStringList events;
    const auto note = [&](const QString& event) {
        QMutexLocker lock(&mutex);
        events << event;
    };
    QSemaphore underWay;
    QFuture<void> flow = QtConcurrent::run([&] {
        underWay.release();
        WriteTransaction transaction; // waits for the holder's commit
        note(QStringLiteral("began"));
        EntityRepo::insert(order(QStringLiteral("o-1"))).waitForFinished();
        transaction.commit();
    });
    ASSERT_TRUE(underWay.tryAcquire(1, 30000));
    // The holder commits a moment later (the event loop's timer, not a pause
    // of the test), while the flow is trying to begin.
    QTimer::singleShot(20, [&] {
        note(QStringLiteral("released"));
        QSqlQuery release(QSqlDatabase::database(QStringLiteral("other")));
        ASSERT_TRUE(release.exec(QStringLiteral("COMMIT")));
    });
    waitFor(flow);
    ASSERT_TRUE(flow.isFinished());
    ASSERT_NO_THROW(flow.waitForFinished());
    EXPECT_EQ(events, (QStringList{QStringLiteral("released"), QStringLiteral("began")}));
    EXPECT_EQ(count(QStringLiteral("order")), 1);
    EXPECT_EQ(count(QStringLiteral("config")), 1);
}

// A plain insert outside any transaction waits for the lock the same way.
TEST_F(WriteTransactionTest, LockedStoreWaitsForAnInsertToo)
{
    {
        QSqlDatabase other = otherConnection();
        ASSERT_TRUE(QSqlQuery(other).exec(QStringLiteral("BEGIN IMMEDIATE")));
    }
    QTimer::singleShot(50, [] { QSqlQuery(QSqlDatabase::database(QStringLiteral("other"))).exec(QStringLiteral("COMMIT")); });
    QFuture<void> insert = EntityRepo::insert(order(QStringLiteral("o-1"))); // GUI thread: runs on the pool
    waitFor(insert);
    EXPECT_NO_THROW(insert.waitForFinished());
    EXPECT_EQ(count(QStringLiteral("order")), 1);
}

TEST_F(WriteTransactionTest, RollsBackUnlessCommitted)
{
    onWorkerVoid([] {
        WriteTransaction transaction;
        EXPECT_TRUE(transaction.isActive());
        EntityRepo::insert(order(QStringLiteral("dropped"))).waitForFinished();
    });
    EXPECT_EQ(count(QStringLiteral("order")), 0);

    onWorkerVoid([] {
        try {
            WriteTransaction transaction;
            EntityRepo::insert(order(QStringLiteral("dropped"))).waitForFinished();
            throw DBException(QSqlError(QString(), QStringLiteral("flow failed"), QSqlError::UnknownError));
        } catch (const DBException&) {
        }
        WriteTransaction transaction; // the connection is free for the next one
        EntityRepo::insert(order(QStringLiteral("kept"))).waitForFinished();
        transaction.commit();
        EXPECT_FALSE(transaction.isActive());
    });
    EXPECT_EQ(column(QStringLiteral("order")), QStringList{QStringLiteral("kept")});
}

// A second transaction on a connection that holds one is an error, not a
// silent nesting.
TEST_F(WriteTransactionTest, NoNestedTransactionOnOneConnection)
{
    onWorkerVoid([] {
        WriteTransaction outer;
        EXPECT_THROW(WriteTransaction inner, DBException);
        EXPECT_TRUE(outer.isActive());
    });
}

// A large write grows the write-ahead log well past its limit; once a
// checkpoint has taken it all in, the next write starts the log over and
// gives the rest of the file back.
TEST_F(WriteTransactionTest, TheWriteAheadLogIsGivenBackAfterALargeWrite)
{
    const QString wal = store.path() + QStringLiteral("-wal");
    const QString value(3000, QLatin1Char('x'));
    store.exec(QStringLiteral("BEGIN IMMEDIATE"));
    for (int batch = 0; batch < 8; ++batch) {
        for (int row = 0; row < 400; ++row)
            store.exec(QStringLiteral("INSERT INTO config (key, value) VALUES (?, ?)"),
                       {QStringLiteral("k%1-%2").arg(batch).arg(row), value});
    }
    store.exec(QStringLiteral("COMMIT"));
    const qint64 grown = QFileInfo(wal).size();
    ASSERT_GT(grown, qint64(DbConnectionManager::WalSizeLimitBytes));

    store.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    store.exec(QStringLiteral("INSERT INTO config (key, value) VALUES ('after', 'x')"));
    const qint64 left = QFileInfo(wal).size();
    EXPECT_LE(left, qint64(DbConnectionManager::WalSizeLimitBytes)) << "grown to " << grown;
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT COUNT(*) FROM config WHERE key LIKE 'k%'")).toInt(), 8 * 400);
}
