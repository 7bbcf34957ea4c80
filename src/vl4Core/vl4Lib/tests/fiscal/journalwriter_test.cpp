// The journal writer's order: the writes one event of the GUI thread asks for
// run in the order asked for, each future (or a posted write's end) is told
// only after its write is committed, and a failing write fails only its own.
// Preparations run in order off the GUI thread before their writes (a long
// run of them on a thread of their own); a long burst is committed a few
// writes at a time. The WAL that bursts of writes leave is
// taken into the store once the writer is idle, so that it starts over.

#include "eventloop.h"
#include "tempstore.h"

#include "exceptions/appexception.h"
#include "services/kkt/journalwriter.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <cstring>

namespace {

class JournalWriterOrder : public ::testing::Test
{
protected:
    void SetUp() override { store.exec(QStringLiteral("CREATE TABLE steps (name TEXT NOT NULL)")); }

    // A step that records its name (on the writer thread) and inserts a row.
    Kkt::JournalWriter::Step step(const QString& name)
    {
        return [this, name](Kkt::JournalWriter::Batch& batch) {
            {
                QMutexLocker lock(&mutex);
                ran << name;
            }
            batch.exec(QStringLiteral("INSERT INTO steps (name) VALUES (?)"), {name});
        };
    }
    // Whether a connection of its own (on the calling thread) sees the step's row: committed.
    bool committed(const QString& name) const
    {
        const QString connection = QStringLiteral("probe-%1").arg(name);
        bool seen = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(store.path());
            QSqlQuery query(db);
            seen = db.open() && query.exec(QStringLiteral("SELECT COUNT(*) FROM steps WHERE name = '%1'").arg(name))
                   && query.next() && query.value(0).toInt() == 1;
        }
        QSqlDatabase::removeDatabase(connection);
        return seen;
    }

    TempStore store;
    QMutex mutex;
    QStringList ran;
};

TEST_F(JournalWriterOrder, TheWritesOfAnEventRunInTheOrderAskedAndEachIsCommittedWhenItsFutureEnds)
{
    Kkt::JournalWriter writer(nullptr);
    // One event of the GUI thread: four writes.
    QList<std::pair<QString, QFuture<void>>> futures;
    for (const char* name : {"sent", "start", "end", "delete"})
        futures << std::pair{QString::fromLatin1(name), writer.submit(step(QString::fromLatin1(name)))};
    QMutex seenLock;
    QStringList seenCommitted;
    std::atomic<int> checked{0};
    for (auto& [name, future] : futures) {
        const QString what = name;
        future.then(QtFuture::Launch::Sync, [this, what, &seenCommitted, &seenLock, &checked] {
            if (committed(what)) {
                QMutexLocker lock(&seenLock);
                seenCommitted << what;
            }
            ++checked;
        });
    }
    // Every future's continuation has looked at the store.
    ASSERT_TRUE(waitUntil([&] { return checked.load() == 4; }, 30000));
    {
        QMutexLocker lock(&mutex);
        EXPECT_EQ(ran, QStringList({"sent", "start", "end", "delete"}));
    }
    seenCommitted.sort();
    EXPECT_EQ(seenCommitted, QStringList({"delete", "end", "sent", "start"}));
}

TEST_F(JournalWriterOrder, AFailingWriteFailsOnlyItsOwnFuture)
{
    Kkt::JournalWriter writer(nullptr);
    QFuture<void> before = writer.submit(step(QStringLiteral("before")));
    QFuture<void> broken = writer.submit([](Kkt::JournalWriter::Batch& batch) {
        batch.exec(QStringLiteral("INSERT INTO no_such_table (x) VALUES (1)"));
    });
    QFuture<void> after = writer.submit(step(QStringLiteral("after")));
    ASSERT_TRUE(waitUntil([&] { return before.isFinished() && broken.isFinished() && after.isFinished(); }, 30000));
    EXPECT_THROW(broken.waitForFinished(), AppException);
    EXPECT_NO_THROW(before.waitForFinished());
    EXPECT_NO_THROW(after.waitForFinished());
    EXPECT_TRUE(committed(QStringLiteral("before")));
    EXPECT_TRUE(committed(QStringLiteral("after")));
}

// A posted write (no future) keeps its place among the submitted ones, is
// told its end only once it is committed, and a failing one (its write or
// its preparation) is told its own failure while the others are committed.
TEST_F(JournalWriterOrder, PostedWritesKeepTheirPlaceAndAreToldTheirEndAfterTheCommit)
{
    Kkt::JournalWriter writer(nullptr);
    QMutex toldLock;
    QStringList told;
    std::atomic<int> ends{0};
    const auto tell = [&](const QString& name) {
        return [&, name](std::exception_ptr failure) {
            const bool seen = committed(name);
            {
                QMutexLocker lock(&toldLock);
                told << QStringLiteral("%1:%2").arg(name, failure ? QStringLiteral("failed")
                                                              : seen ? QStringLiteral("committed")
                                                                     : QStringLiteral("not in the store"));
            }
            ++ends;
        };
    };
    // One event of the GUI thread: posted and submitted writes mixed.
    writer.post(step(QStringLiteral("queued")), {}, tell(QStringLiteral("queued")));
    QFuture<void> sent = writer.submit(step(QStringLiteral("sent")));
    writer.post([](Kkt::JournalWriter::Batch& batch) { batch.exec(QStringLiteral("INSERT INTO no_such_table (x) VALUES (1)")); },
                {}, tell(QStringLiteral("broken")));
    writer.post(step(QStringLiteral("unprepared")), [] { throw AppException(); }, tell(QStringLiteral("unprepared")));
    writer.post(step(QStringLiteral("deleted")), {}, tell(QStringLiteral("deleted")));
    writer.post(step(QStringLiteral("untold")));
    ASSERT_TRUE(waitUntil([&] { return ends.load() == 4 && sent.isFinished(); }, 30000));
    writer.flush();
    // The rows in the order written (a failed group is written again step by step).
    EXPECT_EQ(TempStore::column(store.db(), QStringLiteral("SELECT name FROM steps ORDER BY rowid")),
              QStringList({"queued", "sent", "deleted", "untold"}));
    told.sort();
    EXPECT_EQ(told, QStringList({"broken:failed", "deleted:committed", "queued:committed", "unprepared:failed"}));
    EXPECT_TRUE(committed(QStringLiteral("untold")));
}

// A change of a row whose removal commits with it is left out (the commit
// holds neither); one whose removal comes in a later transaction, or whose
// removal fails, is written: it is never lost while the row stays.
TEST_F(JournalWriterOrder, AChangeOfARowIsLeftOutOnlyWhenItsRemovalCommitsWithIt)
{
    const struct
    {
        const char* name;
        bool removalLater;
        bool removalFails;
        int written; // how often the change was written
        QStringList rows; // the queue's rows after it all, "<uuid>:<link>"
    } cases[] = {
        {"removal in the same event", false, false, 0, {}},
        {"removal in a later event", true, false, 1, {}},
        // The group fails and each step goes again alone: the change is written.
        {"removal that fails", false, true, 1, {"r:j"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.exec(QStringLiteral("DROP TABLE IF EXISTS queue"));
        store.exec(QStringLiteral("CREATE TABLE queue (uuid TEXT PRIMARY KEY, link TEXT)"));
        store.exec(QStringLiteral("INSERT INTO queue (uuid) VALUES ('r')"));
        Kkt::JournalWriter writer(nullptr);
        std::atomic<int> leftOut{0};
        std::atomic<int> written{0};
        std::atomic<bool> linkSeen{false};
        // The change, then (in this event or after it is committed) the removal.
        writer.post([&](Kkt::JournalWriter::Batch& batch) {
            if (batch.removedLater(QStringLiteral("r"))) {
                ++leftOut;
                return;
            }
            batch.write(QStringLiteral("UPDATE queue SET link = 'j' WHERE uuid = ?"), {QStringLiteral("r")});
            ++written;
        });
        if (c.removalLater) {
            writer.flush();
            linkSeen = store.scalar(QStringLiteral("SELECT link FROM queue WHERE uuid = 'r'")).toString()
                       == QLatin1String("j");
        }
        std::atomic<bool> removalTold{false};
        std::atomic<bool> removalFailed{false};
        writer.postRemoval(
            QStringLiteral("r"),
            [&c](Kkt::JournalWriter::Batch& batch) {
                batch.write(QStringLiteral("DELETE FROM queue WHERE uuid = ?"), {QStringLiteral("r")});
                if (c.removalFails)
                    batch.exec(QStringLiteral("DELETE FROM no_such_table"));
            },
            [&](std::exception_ptr failure) {
                removalFailed = bool(failure);
                removalTold = true;
            });
        ASSERT_TRUE(waitUntil([&] { return removalTold.load(); }, 30000));
        writer.flush();
        EXPECT_EQ(removalFailed.load(), c.removalFails);
        EXPECT_EQ(written.load(), c.written);
        if (c.written == 0) {
            EXPECT_EQ(leftOut.load(), 1);
        }
        if (c.removalLater) {
            EXPECT_TRUE(linkSeen.load());
        }
        EXPECT_EQ(TempStore::column(store.db(), QStringLiteral("SELECT uuid || ':' || link FROM queue")), c.rows);
    }
}

TEST_F(JournalWriterOrder, PreparationsRunInOrderOffTheGuiThreadAndAFailingOneFailsOnlyItsWrite)
{
    // The few writes of one event are prepared by the writer itself; a long
    // run of them by the preparing thread, while the writer writes the first.
    struct Case
    {
        int writes;
        bool onTheWriter;
    };
    for (const Case c : {Case{3, true}, Case{40, false}}) {
        SCOPED_TRACE(c.writes);
        Kkt::JournalWriter writer(nullptr);
        QStringList prepared;
        QStringList expected;
        QSet<QThread*> prepareThreads;
        QThread* writeThread = nullptr;
        QList<QFuture<void>> futures;
        // One event of the GUI thread: each write inserts the name its
        // preparation made; the second one's preparation fails.
        for (int at = 0; at < c.writes; ++at) {
            const QString named = at == 1 ? QStringLiteral("broken") : QStringLiteral("w%1").arg(at);
            expected << named;
            auto made = std::make_shared<QString>();
            futures << writer.submit(
                [this, made, &writeThread](Kkt::JournalWriter::Batch& batch) {
                    writeThread = QThread::currentThread();
                    step(*made)(batch);
                },
                [named, made, &prepared, &prepareThreads] {
                    prepareThreads.insert(QThread::currentThread());
                    prepared << named;
                    if (named == QLatin1String("broken"))
                        throw AppException();
                    *made = named + QStringLiteral("-made");
                });
        }
        ASSERT_TRUE(waitUntil([&] { return std::all_of(futures.begin(), futures.end(), [](const QFuture<void>& f) {
                                        return f.isFinished();
                                    }); },
                              30000));
        EXPECT_EQ(prepared, expected);
        ASSERT_EQ(prepareThreads.size(), 1);
        QThread* prepareThread = *prepareThreads.cbegin();
        EXPECT_NE(prepareThread, QThread::currentThread());
        EXPECT_EQ(prepareThread == writeThread, c.onTheWriter);
        QStringList written;
        for (int at = 0; at < c.writes; ++at) {
            if (at == 1) {
                EXPECT_THROW(futures[at].waitForFinished(), AppException);
            } else {
                EXPECT_NO_THROW(futures[at].waitForFinished());
                written << expected[at] + QStringLiteral("-made");
            }
        }
        {
            QMutexLocker lock(&mutex);
            EXPECT_EQ(ran, written);
            ran.clear();
        }
        EXPECT_TRUE(committed(written.last()));
    }
}

TEST_F(JournalWriterOrder, ALongRunAskedForWhileTheWriterStillPreparesAFewIsPreparedAfterThem)
{
    Kkt::JournalWriter writer(nullptr);
    QMutex guard;
    QStringList prepared;
    std::atomic<bool> firstStarted{false};
    std::atomic<bool> mayGoOn{false};
    // Whatever ends the test lets the held preparation go, so that the
    // writer's end never waits for it.
    const auto letGo = qScopeGuard([&mayGoOn] { mayGoOn = true; });
    QList<QFuture<void>> futures;
    const auto submit = [&](const QString& named) {
        futures << writer.submit(step(named), [&, named] {
            if (named == QLatin1String("a0")) {
                firstStarted = true;
                while (!mayGoOn.load())
                    QThread::yieldCurrentThread();
            }
            QMutexLocker lock(&guard);
            prepared << named;
        });
    };
    QStringList expected;
    // One event of three writes, whose first preparation (on the writer)
    // is held; then one of forty.
    for (int at = 0; at < 3; ++at) {
        expected << QStringLiteral("a%1").arg(at);
        submit(expected.last());
    }
    ASSERT_TRUE(waitUntil([&] { return firstStarted.load(); }, 30000));
    for (int at = 0; at < 40; ++at) {
        expected << QStringLiteral("b%1").arg(at);
        submit(expected.last());
    }
    QCoreApplication::processEvents(); // the forty are handed on
    // A writer that let another thread prepare the forty now would do so
    // while the first waits: it gets half a second to show it.
    QDeadlineTimer chance(500);
    while (!chance.hasExpired()) {
        QMutexLocker lock(&guard);
        if (!prepared.isEmpty())
            break;
        lock.unlock();
        QThread::yieldCurrentThread();
    }
    mayGoOn = true;
    ASSERT_TRUE(waitUntil([&] { return futures.last().isFinished(); }, 30000));
    QMutexLocker lock(&guard);
    EXPECT_EQ(prepared, expected);
}

TEST_F(JournalWriterOrder, ALongBurstIsCommittedAFewWritesAtATime)
{
    Kkt::JournalWriter writer(nullptr);
    constexpr int Burst = 100;
    QList<QFuture<void>> futures;
    for (int at = 0; at < Burst; ++at)
        futures << writer.submit(step(QStringLiteral("w%1").arg(at)));
    // When the first write's commit is announced, the burst is still being written.
    std::atomic<int> ranAtFirst{-1};
    futures.first().then(QtFuture::Launch::Sync, [this, &ranAtFirst] {
        QMutexLocker lock(&mutex);
        ranAtFirst = int(ran.size());
    });
    ASSERT_TRUE(waitUntil([&] { return futures.last().isFinished(); }, 30000));
    EXPECT_GE(ranAtFirst.load(), 1);
    EXPECT_LT(ranAtFirst.load(), Burst);
    EXPECT_TRUE(committed(QStringLiteral("w%1").arg(Burst - 1)));
}

// Whether every frame of the store's WAL is in the store file: the last
// frame of the WAL (mxFrame of the WAL index header) and the last frame a
// checkpoint copied (nBackfill of its checkpoint information), as the index
// file beside the store holds them in the machine's byte order.
bool walTakenIn(const QString& storePath)
{
    QFile index(storePath + QStringLiteral("-shm"));
    if (!index.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = index.read(100);
    if (head.size() < 100)
        return false;
    quint32 lastFrame = 0;
    quint32 copied = 0;
    std::memcpy(&lastFrame, head.constData() + 16, sizeof lastFrame);
    std::memcpy(&copied, head.constData() + 96, sizeof copied);
    return lastFrame == copied;
}

// A terminal writes its fiscal tasks in bursts (a table's receipts, the tasks
// queued while the register was away) with pauses between them. The
// checkpoint a burst starts never reaches its end while its commits go on;
// a WAL that a burst left long is taken in whole once the writer has nothing
// more to write, so that the next write starts it over instead of growing it
// for good.
TEST_F(JournalWriterOrder, TheWalOfABurstIsTakenInOnceTheWriterIsIdleAndStartsOverWithTheNextBurst)
{
    store.exec(QStringLiteral("CREATE TABLE blobs (body BLOB NOT NULL)"));
    Kkt::JournalWriter writer(nullptr);
    constexpr int Bursts = 6;
    constexpr int Writes = 100;
    const QByteArray body(64 * 1024, 'x'); // 16 pages a write, 1,600 a burst
    qint64 largestWal = 0;
    for (int burst = 0; burst < Bursts; ++burst) {
        QList<QFuture<void>> futures;
        for (int at = 0; at < Writes; ++at)
            futures << writer.submit([&body](Kkt::JournalWriter::Batch& batch) {
                batch.exec(QStringLiteral("INSERT INTO blobs (body) VALUES (?)"), {body});
            });
        ASSERT_TRUE(waitUntil([&] { return futures.last().isFinished(); }, 30000));
        ASSERT_TRUE(waitUntil([&] { return walTakenIn(store.path()); }, 30000)) << "burst " << burst;
        largestWal = std::max(largestWal, QFileInfo(store.path() + QStringLiteral("-wal")).size());
        // The sale that comes after the burst starts the WAL over.
        const QFuture<void> sale = writer.submit(step(QStringLiteral("after %1").arg(burst)));
        ASSERT_TRUE(waitUntil([&] { return sale.isFinished(); }, 30000));
    }
    // Each burst wrote from the WAL's start: it never held much more than one burst.
    const qint64 burstBytes = qint64(Writes) * body.size();
    EXPECT_LT(largestWal, 2 * burstBytes);
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT COUNT(*) FROM blobs")).toInt(), Bursts * Writes);
}

// A burst that never lets the writer go idle (the tasks of a whole evening
// queued while the register was away): the pool's checkpoints never reach
// the WAL's end while commits go on, so the writer takes the WAL in itself
// between two of its transactions once it has grown long, and the WAL starts
// over within the burst instead of growing with it.
TEST_F(JournalWriterOrder, AWalThatGrowsLongWithinOneBurstStartsOverBeforeTheBurstEnds)
{
    store.exec(QStringLiteral("CREATE TABLE blobs (body BLOB NOT NULL)"));
    Kkt::JournalWriter writer(nullptr);
    constexpr int Writes = 20000;
    const QByteArray body(4000, 'x'); // a page a write, 80 MB in all
    QList<QFuture<void>> futures;
    for (int at = 0; at < Writes; ++at)
        futures << writer.submit([&body](Kkt::JournalWriter::Batch& batch) {
            batch.exec(QStringLiteral("INSERT INTO blobs (body) VALUES (?)"), {body});
        });
    ASSERT_TRUE(waitUntil([&] { return futures.last().isFinished(); }, 120000));
    // The WAL file keeps the largest size it had since it was last cut.
    const qint64 wal = QFileInfo(store.path() + QStringLiteral("-wal")).size();
    EXPECT_LT(wal, qint64(Writes) * body.size() / 2) << wal;
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT COUNT(*) FROM blobs")).toInt(), Writes);
}

} // namespace
