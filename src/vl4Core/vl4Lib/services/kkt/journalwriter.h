#pragma once

#include "entities/sync.h"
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

#include <functional>
#include <memory>

namespace Kkt {

// The one writer of the task journal ("kkt_task") and of the queue of
// fiscal tasks ("kkt_task_queue"): a thread of its own that runs the writes
// strictly in the order they were asked for, each waiting group in one
// transaction (so a task's end never overtakes its start, and a burst of
// tasks costs one commit). A write that fails is retried alone, so that it
// fails only its own future; a write that succeeds is committed before its
// future finishes, and its outbox rows are announced after the commit.
//
// Its connection runs with synchronous=NORMAL: in WAL mode that survives a
// crash or kill of the program (never a torn store), and only the last
// commits before a power loss can be lost.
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
        // Writes the record (replacing a row with its key), prepared once per table.
        template <class T>
        void insert(const T& record)
        {
            const QStringList columns = record.columns();
            QStringList marks;
            for (qsizetype at = 0; at < columns.size(); ++at)
                marks << QStringLiteral("?");
            exec(QStringLiteral("INSERT INTO `%1` (`%2`) VALUES (%3)")
                     .arg(record.tableName(), columns.join(QStringLiteral("`, `")), marks.join(QLatin1Char(','))),
                 record.sqlValues());
        }
        // The record and its outbox row (its changed fields), both in this
        // transaction; the outbox row is announced after the commit.
        template <class T>
        void insertWithOutbox(const T& record)
        {
            insert(record);
            if (m_syncModel)
                m_outbox += m_syncModel->insertInTransaction(m_db, record);
        }

    private:
        friend class JournalWriter;
        Batch(const QSqlDatabase& db, QHash<QString, QSqlQuery>* prepared, SyncModel* syncModel)
            : m_db(db), m_prepared(prepared), m_syncModel(syncModel)
        {
        }
        QSqlDatabase m_db;
        QHash<QString, QSqlQuery>* m_prepared;
        SyncModel* m_syncModel;
        QList<Sync> m_outbox;
    };
    using Step = std::function<void(Batch& batch)>;

    explicit JournalWriter(SyncModel* outbox, QObject* parent = nullptr);
    // Writes what is still waiting, then stops the thread.
    ~JournalWriter() override;

    // Queues a write step (any thread); the future finishes after its commit
    // or carries the exception that failed it.
    QFuture<void> submit(Step step);
    // Blocks until every step submitted so far is written. Never call it on
    // the GUI thread while the program runs (tests and shut-down only).
    void flush();

private:
    struct Pending
    {
        Step step;
        std::shared_ptr<QPromise<void>> promise;
    };
    class Worker;

    void drain();
    void write(QList<Pending>& batch);

    SyncModel* m_outbox;
    QThread m_thread;
    Worker* m_worker = nullptr;
    QMutex m_mutex;
    QList<Pending> m_pending;
    bool m_scheduled = false;
    // Used on the writer thread only.
    QHash<QString, QSqlQuery> m_prepared;
    QString m_preparedFor;
};

} // namespace Kkt
