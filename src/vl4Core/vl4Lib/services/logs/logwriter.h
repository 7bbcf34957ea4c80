#pragma once

#include "services/logs/logrow.h"

#include <QFuture>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPromise>
#include <QSqlDatabase>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

class IMigration;

// The log store: the SQLite file "logs.db" in the application's local data
// folder, with its own journal of schema steps (one step, InitLogMigration).
//
// write() only copies the line into a queue and returns: the thread that logs
// never waits for the database. One job of the global thread pool at a time
// drains the queue into the store, each batch of lines in one transaction on
// that worker's own log-store connection (DbConnectionManager::logDatabase),
// with every secret in the text masked first (FlowArgsMask::maskedText). Lines
// written before start() wait in the queue until the store is open. A line is
// committed once its batch's transaction is; flush() tells when every line
// written so far is.
//
// read() and synced() are jobs of the global pool as well, each on its
// worker's own connection; start() and clear() run on the calling thread.
// Nothing here throws or reports an error: a failed statement ends its
// operation quietly (a failed batch loses its lines, a failed read gives no
// rows). A store that could not take its tables at start() (a full disk)
// gets them with the first batch that finds room. While a store job runs, the lines logged on its thread are not
// stored again (isStoreWork), so a failing store cannot feed itself.
class LogWriter : public QObject
{
    Q_OBJECT
public:
    // Lines kept while the store cannot take them yet (or falls behind); a
    // line beyond that is dropped.
    static constexpr int MaxQueuedLines = 200000;
    // Lines written in one transaction at most.
    static constexpr int MaxBatchLines = 5000;

    explicit LogWriter(QObject* parent = nullptr);
    ~LogWriter() override;

    // The folder of "logs.db"; empty (the default) means the application's
    // writable local data folder. For tests; set before start().
    void setLocation(const QString& folder);
    QString filePath() const;

    // At most `limit` unsent lines, oldest first; an empty list when the store
    // cannot be read.
    QFuture<QList<LogRow>> read(int limit = 100);
    // Marks the lines sent; an empty list runs nothing and is finished at once.
    QFuture<void> synced(const QList<int>& ids);
    // Finishes when every line written before the call has been committed (or
    // dropped by a failed batch). Waits for start() when the store is closed.
    QFuture<void> flush();

    bool isStarted() const;
    // Lines accepted by write() so far, and lines dropped (queue full).
    quint64 acceptedCount() const;
    quint64 droppedCount() const;

    // Deletes the stored lines stamped before `cutoff` (Unix seconds) on the
    // calling thread's log-store connection; false when the statement failed.
    static bool removeOlderThan(qint64 cutoff);
    // Whether the calling thread is running a job of the log store.
    static bool isStoreWork();

public slots:
    // Opens the store, compacts it (VACUUM) and applies the schema steps not
    // yet in its journal; then the queued lines start flowing into it.
    void start();
    // Drops the store's tables (every schema step undone, the last first);
    // lines written afterwards wait for the next start().
    void clear();
    // Queues one line; an empty message is ignored. `line` and `level` as
    // given; a missing file or function is stored as an empty text.
    void write(const QString& message, const QString& file, const QString& function, int line, int level);

private:
    struct Pending
    {
        QString message;
        QString file;
        QString function;
        qint64 timestamp;
        int line;
        int level;
    };
    using Waiter = std::pair<quint64, std::shared_ptr<QPromise<void>>>;

    void launchDrainLocked();
    void drain();
    bool insertBatch(const std::vector<Pending>& batch);
    // Applies the schema steps not yet in the store's journal on `db`, unless
    // that was done since the last start or clear; false when a step failed
    // (the steps tried are undone) or, `whileStarted`, the writer is stopped.
    bool applySchema(const QSqlDatabase& db, bool whileStarted);
    // Takes the waiters whose lines are all done; the caller finishes them
    // outside the lock.
    QList<std::shared_ptr<QPromise<void>>> takeDoneWaitersLocked();

    std::vector<std::unique_ptr<IMigration>> m_migrations;
    QString m_location;

    QMutex m_schemaMutex; // guards m_migrations' runs and m_schemaReady
    bool m_schemaReady = false;

    mutable QMutex m_mutex; // guards everything below
    std::deque<Pending> m_queue;
    bool m_started = false;
    bool m_draining = false;
    quint64 m_accepted = 0;
    quint64 m_done = 0;
    quint64 m_dropped = 0;
    QList<Waiter> m_waiters;
    QFuture<void> m_drainJob;
};
