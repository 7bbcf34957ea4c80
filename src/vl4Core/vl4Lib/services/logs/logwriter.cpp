/*
 * Carries log lines from the threads that log to an SQLite table through a queue in memory.
 * write() queues a line and launches drain() on the thread pool if none is running; drain() takes
 * batches, insertBatch() stores them, and flush() futures finish once the count of handled lines
 * reaches theirs. m_mutex guards the queue, the counters and the flags, m_schemaMutex the creation
 * and dropping of the tables. Where both are held, m_schemaMutex is taken first. Nothing drains
 * until start() has run.
 */
#include "services/logs/logwriter.h"

#include "appcore/flowargsmask.h"
#include "exceptions/appexception.h"
#include "repos/writetransaction.h"
#include "services/logs/initlogmigration.h"
#include "utils/dbconnectionmanager.h"
#include "utils/sqlitestatement.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringList>
#include <QThreadPool>
#include <QVariantList>
#include <QtConcurrent>

#include <algorithm>
#include <ctime>

namespace {

const QString StartConnection = QStringLiteral("logs_connection");
// An empty text that is not null, so that it binds as '' and not as NULL.
const QString EmptyText = QStringLiteral("");

// One flag per thread, so a store job silences only the lines logged on its own thread.
thread_local bool storeWork = false;

// Marks the calling thread as running a store job for the scope's life.
class StoreWorkScope
{
public:
    StoreWorkScope() : m_previous(storeWork) { storeWork = true; }
    // Restores the earlier value instead of false, so an inner scope does not end the mark of an
    // outer one.
    ~StoreWorkScope() { storeWork = m_previous; }

private:
    bool m_previous;
};

QSqlDatabase logConnection()
{
    DbConnectionManager* manager = DbConnectionManager::instance();
    return manager ? manager->logDatabase() : QSqlDatabase();
}

QList<LogRow> readRows(int limit)
{
    StoreWorkScope scope;
    QList<LogRow> rows;
    const QSqlDatabase db = logConnection();
    if (!db.isOpen())
        return rows;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT id, timestamp, level, message, file, line, function FROM logs"
                                 " WHERE is_sync = 0 ORDER BY id LIMIT ?"));
    query.addBindValue(limit);
    if (!query.exec())
        return rows;
    while (query.next()) {
        LogRow row;
        row.id = query.value(0).toInt();
        row.timestamp = query.value(1).toLongLong();
        row.level = query.value(2).toInt();
        row.message = query.value(3).toString();
        row.file = query.value(4).toString();
        row.line = query.value(5).toInt();
        row.function = query.value(6).toString();
        rows << row;
    }
    return rows;
}

void markSent(const QList<int>& ids)
{
    StoreWorkScope scope;
    const QSqlDatabase db = logConnection();
    if (!db.isOpen())
        return;
    QStringList marks;
    marks.reserve(ids.size());
    QVariantList values;
    values.reserve(ids.size());
    // Only placeholders go into the SQL text: ids 4, 5 and 9 give "IN (?,?,?)", and the values are
    // bound in the same order.
    for (int id : ids) {
        marks << QStringLiteral("?");
        values << id;
    }
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE logs SET is_sync = 1 WHERE id IN (%1)").arg(marks.join(QLatin1Char(','))));
    for (const QVariant& value : values)
        query.addBindValue(value);
    query.exec();
}

} // namespace

LogWriter::LogWriter(QObject* parent) : QObject(parent)
{
    m_migrations.push_back(std::make_unique<InitLogMigration>());
}

LogWriter::~LogWriter()
{
    QFuture<void> job;
    {
        QMutexLocker lock(&m_mutex);
        m_started = false; // the drain ends after its batch
        job = m_drainJob;
    }
    // Waits without m_mutex, because drain() needs that mutex to see m_started false and return.
    // The job uses this object, so the members must outlive it.
    job.waitForFinished();
    QList<Waiter> waiters;
    {
        QMutexLocker lock(&m_mutex);
        waiters.swap(m_waiters);
    }
    // Lines still queued are given up here, but their flush() futures finish all the same, so
    // nobody waits on them forever.
    for (const Waiter& waiter : waiters)
        waiter.second->finish();
}

void LogWriter::setLocation(const QString& folder)
{
    m_location = folder;
}

QString LogWriter::filePath() const
{
    const QString folder =
        m_location.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) : m_location;
    return folder + QStringLiteral("/logs.db");
}

bool LogWriter::isStoreWork()
{
    return storeWork;
}

bool LogWriter::isStarted() const
{
    QMutexLocker lock(&m_mutex);
    return m_started;
}

quint64 LogWriter::acceptedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_accepted;
}

quint64 LogWriter::droppedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_dropped;
}

void LogWriter::start()
{
    StoreWorkScope scope;
    // A repeated start() finds the connection of the one before and replaces it.
    if (QSqlDatabase::contains(StartConnection))
        QSqlDatabase::removeDatabase(StartConnection);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), StartConnection);
        db.setHostName(QStringLiteral("velmora"));
        const QString path = filePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        db.setDatabaseName(path);
        if (DbConnectionManager* manager = DbConnectionManager::instance())
            manager->setLogDatabaseSettings(db);
        DbConnectionManager::openConfigured(db);

        QSqlQuery query(db);
        query.exec(QStringLiteral("VACUUM"));
        query.finish();
        {
            QMutexLocker schema(&m_schemaMutex);
            // Makes applySchema() read the journal of the file just opened instead of relying on
            // an earlier result.
            m_schemaReady = false;
        }
        applySchema(db, false);
    }
    QMutexLocker lock(&m_mutex);
    // On a first start no drain can run before this point, since launchDrainLocked() refuses until
    // the flag is set; lines queued earlier are picked up by the call below.
    m_started = true;
    launchDrainLocked();
}

bool LogWriter::applySchema(const QSqlDatabase& db, bool whileStarted)
{
    QMutexLocker lock(&m_schemaMutex);
    if (m_schemaReady)
        return true;
    // A batch under way when clear() dropped the tables does not bring them back.
    if (whileStarted && !isStarted())
        return false;
    QSqlQuery query(db);
    QStringList applied;
    // On a new file the table is absent and the SELECT fails; the list then stays empty and every
    // step is run.
    if (query.exec(QStringLiteral("SELECT name FROM migrations"))) {
        while (query.next())
            applied << query.value(0).toString();
    }
    query.finish();
    for (std::size_t i = 0; i < m_migrations.size(); ++i) {
        IMigration& migration = *m_migrations[i];
        if (applied.contains(migration.name()))
            continue;
        if (!migration.up(db)) {
            // Undo the steps tried here, the failing one first.
            for (std::size_t j = i + 1; j-- > 0;) {
                // With i = 2, j starts at 3 and is lowered before each pass, so the body sees 2, 1
                // and 0 and the unsigned index never wraps inside it. Steps found in the journal
                // are left in place.
                if (!applied.contains(m_migrations[j]->name()))
                    m_migrations[j]->down(db);
            }
            return false;
        }
        // The row is added after up(), because the first step is what creates the journal table.
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO migrations (name) VALUES (?)"));
        insert.addBindValue(migration.name());
        insert.exec();
    }
    m_schemaReady = true;
    return true;
}

void LogWriter::clear()
{
    {
        QMutexLocker lock(&m_mutex);
        // Cleared before the drop: a batch that reaches applySchema() afterwards finds the writer
        // stopped and does not create the tables again. m_mutex is released before m_schemaMutex
        // is taken, as applySchema() locks the two in the opposite order.
        m_started = false;
    }
    StoreWorkScope scope;
    const QSqlDatabase db = logConnection();
    QMutexLocker lock(&m_schemaMutex);
    m_schemaReady = false;
    for (auto it = m_migrations.rbegin(); it != m_migrations.rend(); ++it)
        (*it)->down(db);
}

void LogWriter::write(const QString& message, const QString& file, const QString& function, int line, int level)
{
    if (message.isEmpty())
        return;
    // Stamped when the line is logged, so waiting in the queue does not shift its time.
    const qint64 now = qint64(std::time(nullptr));
    QMutexLocker lock(&m_mutex);
    // A full queue refuses the new line and keeps the old ones. The refused line is not counted as
    // accepted, so flush() does not wait for it.
    if (m_queue.size() >= std::size_t(MaxQueuedLines)) {
        ++m_dropped;
        return;
    }
    m_queue.push_back(Pending{message, file, function, now, line, level});
    ++m_accepted;
    launchDrainLocked();
}

QFuture<QList<LogRow>> LogWriter::read(int limit)
{
    return QtConcurrent::run(QThreadPool::globalInstance(), [limit] { return readRows(limit); });
}

QFuture<void> LogWriter::synced(const QList<int>& ids)
{
    if (ids.isEmpty())
        return QtFuture::makeReadyFuture();
    return QtConcurrent::run(QThreadPool::globalInstance(), [ids] { markSent(ids); });
}

QFuture<void> LogWriter::flush()
{
    QMutexLocker lock(&m_mutex);
    if (m_done >= m_accepted)
        return QtFuture::makeReadyFuture();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // The waiter remembers how many lines were accepted at the call. With 10 accepted and 7 done
    // it waits for 10; if two more lines come and a batch of 5 brings m_done to 12, it is finished
    // then.
    m_waiters.append({m_accepted, promise});
    return promise->future();
}

bool LogWriter::removeOlderThan(qint64 cutoff)
{
    StoreWorkScope scope;
    const QSqlDatabase db = logConnection();
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DELETE FROM logs WHERE timestamp < ?"));
    query.addBindValue(cutoff);
    return query.exec();
}

void LogWriter::launchDrainLocked()
{
    // The caller holds m_mutex, so the test and the setting of m_draining are one step and two
    // drains cannot be launched together.
    if (!m_started || m_draining || m_queue.empty())
        return;
    m_draining = true;
    m_drainJob = QtConcurrent::run(QThreadPool::globalInstance(), [this] { drain(); });
}

QList<std::shared_ptr<QPromise<void>>> LogWriter::takeDoneWaitersLocked()
{
    QList<std::shared_ptr<QPromise<void>>> done;
    for (auto it = m_waiters.begin(); it != m_waiters.end();) {
        if (it->first <= m_done) {
            done << it->second;
            it = m_waiters.erase(it);
        } else {
            ++it;
        }
    }
    return done;
}

void LogWriter::drain()
{
    StoreWorkScope scope;
    std::vector<Pending> batch;
    for (;;) {
        batch.clear();
        {
            QMutexLocker lock(&m_mutex);
            // The empty queue is seen and m_draining cleared under one lock. A line is therefore
            // either queued before the test and taken here, or queued after it and launches a new
            // job; none is left behind.
            if (!m_started || m_queue.empty()) {
                m_draining = false;
                return;
            }
            const std::size_t count = std::min(m_queue.size(), std::size_t(MaxBatchLines));
            batch.reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                batch.push_back(std::move(m_queue.front()));
                m_queue.pop_front();
            }
        }
        // Runs without m_mutex, so threads that log can go on queueing while the database works.
        insertBatch(batch);
        QList<std::shared_ptr<QPromise<void>>> done;
        {
            QMutexLocker lock(&m_mutex);
            // The batch counts as done even when insertBatch() failed; otherwise flush() futures
            // would wait for lines that are no longer queued.
            m_done += batch.size();
            done = takeDoneWaitersLocked();
        }
        // Finishing a promise can run continuations on this thread, and one that calls write() or
        // flush() would block on m_mutex if it were still held.
        for (const auto& promise : done)
            promise->finish();
    }
}

bool LogWriter::insertBatch(const std::vector<Pending>& batch)
{
    const QSqlDatabase db = logConnection();
    if (!db.isOpen())
        return false;
    // A store that could not take its tables at the start (a full disk) gets
    // them once it can: until then its lines are lost, not stored.
    if (!applySchema(db, true))
        return false;
    try {
        WriteTransaction transaction(db);
        SqliteStatement insert(db, QStringLiteral("INSERT INTO logs (timestamp, level, message, file, line, function,"
                                                  " is_sync) VALUES (?, ?, ?, ?, ?, ?, 0)"));
        for (const Pending& line : batch) {
            insert.bind(0, line.timestamp);
            insert.bind(1, line.level);
            // The queue holds the message as it was logged; masking happens here, before it
            // reaches the database.
            insert.bind(2, FlowArgsMask::maskedText(line.message));
            // Never NULL: an absent file or function is an empty text.
            insert.bind(3, line.file.isNull() ? EmptyText : line.file);
            insert.bind(4, line.line);
            insert.bind(5, line.function.isNull() ? EmptyText : line.function);
            insert.exec();
        }
        transaction.commit();
        return true;
    } catch (const AppException&) {
        // The error ends here, and drain() goes on with the next batch; these lines are not put
        // back into the queue.
        return false;
    }
}
