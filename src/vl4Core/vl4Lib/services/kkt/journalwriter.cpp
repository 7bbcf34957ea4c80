#include "services/kkt/journalwriter.h"

#include "exceptions/dbexception.h"
#include "models/syncmodel.h"
#include "repos/writetransaction.h"
#include "utils/dbconnectionmanager.h"

#include <QMutexLocker>
#include <QPromise>
#include <QSqlError>

namespace Kkt {

class JournalWriter::Worker : public QObject
{
public:
    using QObject::QObject;
};

QSqlQuery& JournalWriter::Batch::exec(const QString& sql, const QVariantList& values)
{
    auto found = m_prepared->find(sql);
    if (found == m_prepared->end()) {
        QSqlQuery query(m_db);
        if (!query.prepare(sql))
            throw DBException(query.lastError());
        found = m_prepared->insert(sql, query);
    }
    QSqlQuery& query = *found;
    for (int at = 0; at < values.size(); ++at)
        query.bindValue(at, values.at(at));
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        m_prepared->erase(found);
        throw DBException(error);
    }
    return query;
}

JournalWriter::JournalWriter(SyncModel* outbox, QObject* parent) : QObject(parent), m_outbox(outbox)
{
    m_thread.setObjectName(QStringLiteral("kkt-journal"));
    m_worker = new Worker;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

JournalWriter::~JournalWriter()
{
    QMetaObject::invokeMethod(m_worker, [this] { drain(); m_prepared.clear(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QFuture<void> JournalWriter::submit(Step step)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const QFuture<void> future = promise->future();
    QMutexLocker lock(&m_mutex);
    m_pending.append(Pending{std::move(step), promise});
    if (!m_scheduled) {
        m_scheduled = true;
        QMetaObject::invokeMethod(m_worker, [this] { drain(); }, Qt::QueuedConnection);
    }
    return future;
}

void JournalWriter::flush()
{
    submit([](Batch&) {}).waitForFinished();
}

void JournalWriter::drain()
{
    for (;;) {
        QList<Pending> batch;
        {
            QMutexLocker lock(&m_mutex);
            batch.swap(m_pending);
            if (batch.isEmpty()) {
                m_scheduled = false;
                return;
            }
        }
        write(batch);
    }
}

void JournalWriter::write(QList<Pending>& batch)
{
    QSqlDatabase db = DbConnectionManager::instance() ? DbConnectionManager::instance()->database() : QSqlDatabase();
    if (db.databaseName() != m_preparedFor) {
        // A new store (or the first write): new statements, and the
        // commit mode of this connection.
        m_prepared.clear();
        m_preparedFor = db.databaseName();
        QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    }
    const auto announce = [this](const QList<Sync>& rows) {
        if (m_outbox && !rows.isEmpty())
            m_outbox->announce(rows);
    };
    try {
        WriteTransaction transaction(db);
        Batch steps(db, &m_prepared, m_outbox);
        for (Pending& pending : batch)
            pending.step(steps);
        transaction.commit();
        announce(steps.m_outbox);
        for (Pending& pending : batch)
            pending.promise->finish();
        return;
    } catch (...) {
    }
    // Something in the group failed: each step again in a transaction of its
    // own, so that only the failing one fails.
    for (Pending& pending : batch) {
        try {
            WriteTransaction transaction(db);
            Batch step(db, &m_prepared, m_outbox);
            pending.step(step);
            transaction.commit();
            announce(step.m_outbox);
        } catch (...) {
            pending.promise->setException(std::current_exception());
        }
        pending.promise->finish();
    }
}

} // namespace Kkt
