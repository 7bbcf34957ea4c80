#pragma once

#include "entities/sync.h"
#include "exceptions/appexception.h"
#include "models/syncmodel.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantList>
#include <QWaitCondition>

#include <atomic>
#include <exception>

#include <functional>
#include <memory>
#include <optional>

struct sqlite3;

namespace Kkt {

// The one writer of the task journal ("kkt_task") and of the queue of
// fiscal tasks ("kkt_task_queue"): a thread of its own that runs the writes
// in the order they were asked for, the waiting ones together in one
// transaction (so a task's end never overtakes its start, and a burst of
// tasks costs few commits): up to 32 of them when the writer was waiting, so
// that a burst's first tasks go on at once, and up to 512 when writes were
// already waiting behind the last transaction. A write that fails is retried alone, so that it fails only its own
// future; a write that succeeds is committed before its future finishes, and
// its outbox rows are told to the link to the other terminals right before
// the commit (SyncModel::committing) and announced after it.
//
// Writes asked for on the thread the writer object belongs to (the GUI
// thread) while it handles one event start together once that event is over,
// so that what one answer of a register writes (journal row, outbox row,
// queue row) makes one transaction. Such a write may come with a preparation
// (making its rows and texts), which runs in the order the writes were asked
// for, before its write, and never in the event: so each preparation sees
// what the ones before it made. The few writes of one event (an answer, a
// sale) are prepared by the writer itself when nothing waits to be prepared,
// which costs one hand-over between threads instead of two; a long run of
// them (a burst of queued sales) on a thread of its own, which hands the
// writer the first ones while it prepares the rest. Writes asked for on
// other threads start at once (their preparation runs in the call).
//
// Its connection runs with synchronous=FULL: a commit is on the disk before
// its future finishes and before what it wrote is handed on, so that a
// queue row is durable before its task can reach a register (with NORMAL a
// power cut could take the rows of sales the register had already printed,
// and the journal rows that tell of them). While writes wait, the writer
// does not checkpoint the WAL after its commits: once the WAL holds 4000
// pages, a checkpoint runs on a thread of the pool, so that no write waits
// for one (and, while the WAL stays that long, again after every further
// 4000 pages, not after every commit: each checkpoint syncs the WAL and the
// store, and a page written again meanwhile is copied once). Such a
// checkpoint stops at the commits that came after its start, and SQLite
// starts the WAL over only once all of it is in the store: so when nothing
// more waits after commits that left the WAL 1000 pages long, the writer
// takes the rest of it in itself; and so it does between two transactions
// of a burst once the WAL has grown to 8000 pages, so that a burst that never
// lets it go idle keeps the WAL bounded.
class JournalWriter : public QObject
{
    Q_OBJECT
public:
    // What one write step uses: the transaction's connection, prepared
    // statements kept for the life of the writer, and the outbox rows it wrote.
    class Batch
    {
    public:
        QSqlDatabase database() const { return m_db; }
        // Runs one statement with bound values; throws DBException. The
        // statement stays prepared: read its rows at once and finish() it.
        QSqlQuery& exec(const QString& sql, const QVariantList& values = {});
        // Runs one statement that returns no rows (an insert, update or
        // delete) with bound values, straight on SQLite, on the statement the
        // writer's thread keeps prepared for that text (the program's one
        // cache of kept statements, finalized with their connection); throws
        // DBException.
        void write(const QString& sql, const QVariantList& values);
        // The first row a query gives, read as a record; none when it gives none.
        template <class T>
        std::optional<T> readOne(const QString& sql, const QVariantList& values)
        {
            QSqlQuery& query = exec(sql, values);
            std::optional<T> record;
            if (query.next()) {
                record.emplace();
                record->fromQuery(query);
            }
            query.finish();
            return record;
        }
        // Writes the record (replacing a row with its key), prepared once per table.
        template <class T>
        void insert(const T& record)
        {
            write(insertText(record.tableName(), record.columns()), record.sqlValues());
        }
        // The record and its outbox row (its changed fields), both in this
        // transaction; the outbox row is told right before the commit and
        // announced after it.
        template <class T>
        void insertWithOutbox(const T& record)
        {
            insert(record);
            if (m_syncModel)
                m_outbox += m_syncModel->insertInTransaction(m_db, record);
        }
        // The same with its outbox rows made beforehand (SyncModel::prepare).
        template <class T>
        void insertWithOutbox(const T& record, const SyncModel::Prepared& outbox)
        {
            insert(record);
            if (m_syncModel)
                m_outbox += m_syncModel->insertPreparedInTransaction(m_db, outbox);
        }
        // Runs `action` on the writer's thread once this step is committed;
        // never after a rollback.
        void afterCommit(std::function<void()> action) { m_afterCommit.append(std::move(action)); }
        // Whether a later step of this transaction removes the row with the
        // key (postRemoval): a change of that row is then not worth writing,
        // the commit holds none of it either way.
        bool removedLater(const QString& key) const
        {
            return m_removed && m_removed->value(key, -1) > m_step;
        }

    private:
        friend class JournalWriter;
        struct Kept;
        Batch(const QSqlDatabase& db, Kept* kept, SyncModel* syncModel,
              const QHash<QString, qsizetype>* removed = nullptr)
            : m_db(db), m_kept(kept), m_syncModel(syncModel), m_removed(removed)
        {
        }
        // The insert statement of a table, made once.
        const QString& insertText(const QString& table, const QStringList& columns);
        QSqlDatabase m_db;
        Kept* m_kept;
        SyncModel* m_syncModel;
        // The last step of the transaction that removes each row, and the step running now.
        const QHash<QString, qsizetype>* m_removed;
        qsizetype m_step = 0;
        QList<Sync> m_outbox;
        QList<std::function<void()>> m_afterCommit;
    };
    using Step = std::function<void(Batch& batch)>;
    // Makes what a step writes; an exception fails the step's future and
    // nothing is written for it.
    using Prepare = std::function<void()>;
    // Told on the writer's thread how a posted step ended: no exception once
    // it is committed, else the one that failed it.
    using Done = std::function<void(std::exception_ptr failure)>;

    explicit JournalWriter(SyncModel* outbox, QObject* parent = nullptr);
    // Writes what is still waiting, then stops the thread.
    ~JournalWriter() override;

    // Queues a write step (any thread); the future finishes after its commit
    // or carries the exception that failed it. Never wait for it on the GUI
    // thread: a write asked for there starts only once the caller's event is over.
    QFuture<void> submit(Step step, Prepare prepare = {});
    // The same write without a future: in the same order as the submitted
    // ones, committed and retried alike; `done` (when given) is told on the
    // writer's thread how it ended. For the many writes nobody waits for,
    // which then cost no promise and no continuation each.
    void post(Step step, Prepare prepare = {}, Done done = {});
    // A posted step that removes the row with the key `row` (its whole
    // removal): the steps before it in the same transaction may then leave
    // out their changes of that row (Batch::removedLater).
    void postRemoval(const QString& row, Step step, Done done = {});
    // A Done that hands a failure that is an AppException to `log` (others
    // go untold, as with a future's onFailed for that type).
    static Done onAppFailure(std::function<void(const AppException& failure)> log);
    // Whether a write failed because the store could not take writes then
    // (full, an I/O error, busy or locked, read-only), so that the same write
    // may pass once it can; not for a failure of the write itself (a
    // constraint, a statement the store refuses, a failed preparation), which
    // would fail again.
    static bool storeRefused(std::exception_ptr failure);
    // The outbox the steps' insertWithOutbox writes to (none: no outbox rows).
    const SyncModel* outbox() const { return m_outbox; }
    // Blocks until every step submitted so far is written. Never call it on
    // the GUI thread while the program runs (tests and shut-down only).
    void flush();
    // The transactions committed so far (each one a sync of the disk).
    quint64 commits() const { return m_commits.load(std::memory_order_relaxed); }

private:
    struct Pending
    {
        Step step;
        // Either or none: the future of a submitted write, what a posted one tells.
        std::shared_ptr<QPromise<void>> promise;
        Prepare prepare = {};
        Done done = {};
        // The row the step removes (postRemoval); empty: none.
        QString removes = {};
        // Its preparation is the writer's (handOn).
        bool atWriter = false;
    };
    // Ends the write's future or tells its end: committed, or failed by `failure`.
    static void settle(Pending& pending, std::exception_ptr failure = {});
    // Queues a write (submit and post).
    void queue(Pending pending);

    // The queued call that ends the deferral of the GUI thread's writes.
    void release();
    // Hands the GUI thread's deferred writes on (that thread only).
    void releaseDeferred();
    // Hands writes on: to the preparing thread when one of them needs it or
    // writes before them are still there, else straight to the writer.
    void handOn(QList<Pending> writes);
    // The preparing thread: runs the preparations in the order the writes
    // came and passes the writes to the writer, until the object goes.
    void prepareAll();
    // Takes the first `count` writes off the front of `from`.
    static QList<Pending> takeFront(QList<Pending>& from, qsizetype count);
    // Runs the write's preparation; false when it failed (its future is then settled).
    static bool prepared(Pending& pending);
    // The writer thread: takes the writes in order until the object goes.
    void run();
    // Runs the preparations handed to the writer among `group` (in order)
    // and leaves out the writes whose preparation failed (writer thread only).
    void prepareHere(QList<Pending>& group);
    // Runs `group` in one transaction.
    void write(QList<Pending> group);
    // Each step in a transaction of its own, so that only a failing one fails.
    void writeEach(QList<Pending>& steps);
    // The writer thread's connection; new statements and settings when it changed.
    QSqlDatabase connection();
    static int walHook(void* writer, sqlite3* db, const char* name, int pages);
    void startCheckpoint(int pages);
    // Takes the whole WAL into the store once the writer is idle after commits
    // that left it long (writer thread only).
    void checkpointWhileIdle();
    // Takes a WAL that grew long in a burst into the store between two
    // transactions, so that the next commit starts it over (writer thread only).
    void takeInLongWal();

    SyncModel* m_outbox;
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<QThread> m_preparer;
    QMutex m_mutex;
    QWaitCondition m_wake;
    QWaitCondition m_prepareWake;
    QList<Pending> m_pending;
    bool m_stopping = false;
    // Writes waiting for the preparing thread, and whether it is at some;
    // written ones for it to free.
    QList<Pending> m_toPrepare;
    QList<Pending> m_spent;
    bool m_preparing = false;
    bool m_preparerStopping = false;
    // Writes handed to the writer whose preparation it has not run yet:
    // while there are any, every write goes to the writer, behind them.
    qsizetype m_unpreparedAtWriter = 0;
    // The writes the object's thread asked for in the event under way, and
    // whether the call that hands them on is posted (that thread only).
    QList<Pending> m_deferred;
    bool m_releasePosted = false;
    // Used on the writer thread only.
    std::unique_ptr<Batch::Kept> m_kept;
    sqlite3* m_preparedFor = nullptr;
    QFuture<void> m_checkpoint;
    // The WAL's size in pages when the last checkpoint started (writer thread only).
    int m_checkpointFrom = 0;
    // The WAL reached the checkpoint length since the writer last took it in
    // while idle (writer thread only).
    bool m_checkpointOwed = false;
    // The WAL's last commit left it long enough for the writer to take it in
    // before its next transaction, though writes wait (writer thread only).
    bool m_walLong = false;
    // The WAL's size in pages when the writer last found it long.
    int m_longWalFrom = 0;
    std::atomic<quint64> m_commits{0};
};

} // namespace Kkt
