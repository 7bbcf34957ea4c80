#pragma once

#include "entities/sync.h"
#include "models/entitymodel.h"
#include "repos/syncrepo.h"

#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <atomic>

template <class T>
class EnvVariable;
class SyncEntity;
class User;

// The sync outbox. Every change that must reach the cloud is queued as one row
// of `sync` (copies of records) or `http_sync` (requests to the cloud's
// resources) and marked once the cloud took it. The model's only content is
// the number of unsent rows, offered as its row count; `inserted` announces
// new record rows so that the terminal-to-terminal link can pass them on.
// The rows of records' changes are written with their body as the stored
// text (Sync::bodyText); the rows `inserted` hands out carry the body as an
// object as well. In support mode it does nothing at all.
//
// Threads: statements run through AsyncSQLQuery (on the pool when started on
// the main thread, at once on the caller's connection otherwise). The counter
// is atomic; its reset notifications reach the views on the model's thread.
// The model must outlive the operations it started.
class SyncModel : public EntityModel
{
    Q_OBJECT

public:
    // `currentUser` (not owned, may be null) gives `updated_by` of new rows.
    explicit SyncModel(EnvVariable<User>* currentUser, QObject* parent = nullptr);
    ~SyncModel() override;

    // The number of unsent rows of both tables, as counted.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Up to `limit` unsent rows (a negative limit: all), oldest first. Failures are passed on, not logged.
    QFuture<QList<Sync>> unsyncEnities(int limit) const;
    QFuture<QList<Sync>> unsyncHttpEntities(int limit) const;

    // Marks rows sent; the counter goes down by the number of uuids.
    VoidFuture synced(const QList<QString>& uuids);
    VoidFuture httpSynced(const QList<QString>& uuids);

    // One refusal of an `http_sync` row by the cloud, with its answer (a
    // compact JSON text); true when the row has now been refused `maxAttempts`
    // times and is kept as failed (no longer unsent, no longer sent).
    QFuture<bool> httpRefused(const QString& uuid, const QString& answer, int maxAttempts);

    // Stores rows built by the caller, unchanged; counted, not announced.
    VoidFuture insertHttpSyncs(const QList<Sync>& rows);
    VoidFuture insert(const QList<Sync>& rows);

    // One row with the full JSON of a device record; announced unless `silent`.
    VoidFuture insert(SyncEntity* entity, bool silent);

    // One row per record with its changed-fields JSON, all in one statement;
    // counted and announced. Off the main thread the rows are written at once
    // on the caller's connection. A failure is logged and stays in the future.
    template <class T>
    VoidFuture insert(const T& record);
    template <class T>
    VoidFuture insert(const QList<T>& records);

    // For flows that write their rows and the outbox rows in one transaction:
    // writes the rows at once on `db`, inside the caller's open transaction,
    // and returns them. Throws DBException (after logging it), so that the
    // caller rolls back. The caller tells them right before its COMMIT
    // (committing()); nothing is counted or announced until it has committed
    // and passes the rows to announce(). Support mode: writes
    // nothing and returns an empty list.
    template <class T>
    QList<Sync> insertInTransaction(const QSqlDatabase& db, const T& record);
    template <class T>
    QList<Sync> insertInTransaction(const QSqlDatabase& db, const QList<T>& records);
    // The outbox rows of records and their statements, made ahead of the
    // transaction (on any thread), for insertPreparedInTransaction.
    struct Prepared
    {
        QList<Sync> rows;
        SyncRepo::PreparedInsert insert;
    };
    template <class T>
    Prepared prepare(const QList<T>& records) const;
    // insertInTransaction with rows and statements made by prepare.
    QList<Sync> insertPreparedInTransaction(const QSqlDatabase& db, const Prepared& prepared);
    // The outbox rows of this terminal's own changes that the caller's open
    // transaction wrote (insertInTransaction), told right before it commits:
    // emits `ownChanges` on the caller's thread. The link to the other
    // terminals notes them there, while the transaction still holds the
    // store, so that a change of the same second from another terminal that
    // reads the rows after the commit is settled against them (a queued
    // `inserted` may reach the link only after that change is written).
    void committing(const QList<Sync>& rows);
    // Counts committed rows of insertInTransaction and emits `inserted` with
    // them. The caller told them before its commit (committing).
    void announce(const QList<Sync>& rows);
    // Rows built by the caller, written at once on `db` inside the caller's
    // open transaction, unchanged; returned as written. Throws DBException
    // (after logging it). They are for the cloud alone: once the caller has
    // committed, countCommitted() counts them and nothing announces them.
    // Support mode: writes nothing and returns an empty list.
    QList<Sync> insertRowsInTransaction(const QSqlDatabase& db, const QList<Sync>& rows);
    void countCommitted(const QList<Sync>& rows);

    // Once on, the outbox is neither written nor read through this model.
    void setSupportMode(bool on);
    bool supportMode() const;

    // The outbox row of one record, as insert<T> builds it.
    template <class T>
    Sync rowFor(const T& record) const;

public slots:
    // Counts the unsent rows of both tables; the argument is not used.
    VoidFuture update(const QString& uuid = QString()) override;
    // Trims sent rows (the newest 5000 sent `sync` rows stay); the argument is not used.
    VoidFuture removeOldEntity(int day = 0) override;
    // Deletes every `http_sync` row of one document, sent or not.
    VoidFuture removeHttpEntity(const QString& entityUuid);

signals:
    void inserted(QList<Sync> sync);
    // This terminal's own changes as their outbox rows are written (see
    // committing), emitted on the writer's thread: a receiver connects
    // directly and must be safe on any thread.
    void ownChanges(QList<Sync> rows);

private:
    Sync makeRow(const QString& entityUuid, const QString& name, const QJsonObject& body) const;
    // The same with the body's compact text (Sync::bodyText).
    Sync makeRow(const QString& entityUuid, const QString& name, const QByteArray& bodyText) const;
    VoidFuture store(const QList<Sync>& rows, bool announceRows);
    VoidFuture mark(QFuture<void> statement, int count);
    void addToCounter(int delta);
    void setCounter(int value);
    void signalReset();
    // Emits `inserted` with the rows, each with its body as an object (none
    // is made when nothing is connected).
    void emitInserted(QList<Sync> rows);
    QFuture<QList<Sync>> readUnsent(const QString& sql, int limit) const;

    EnvVariable<User>* m_currentUser;
    std::atomic<int> m_unsent{0};
    std::atomic<bool> m_supportMode{false};
    // A reset is posted to the model's thread and has not run yet.
    std::atomic<bool> m_resetPosted{false};
};

template <class T>
Sync SyncModel::rowFor(const T& record) const
{
    if constexpr (requires { record.changesToCompactJson(); })
        return makeRow(record.uuid, record.tableName(), record.changesToCompactJson());
    else
        return makeRow(record.uuid, record.tableName(), record.toJson());
}

template <class T>
VoidFuture SyncModel::insert(const T& record)
{
    return insert(QList<T>{record});
}

template <class T>
VoidFuture SyncModel::insert(const QList<T>& records)
{
    if (supportMode())
        return finished();
    QList<Sync> rows;
    rows.reserve(records.size());
    for (const T& record : records)
        rows << rowFor(record);
    return store(rows, true);
}

template <class T>
QList<Sync> SyncModel::insertInTransaction(const QSqlDatabase& db, const T& record)
{
    return insertInTransaction(db, QList<T>{record});
}

template <class T>
QList<Sync> SyncModel::insertInTransaction(const QSqlDatabase& db, const QList<T>& records)
{
    if (supportMode())
        return {};
    return insertPreparedInTransaction(db, prepare(records));
}

template <class T>
SyncModel::Prepared SyncModel::prepare(const QList<T>& records) const
{
    Prepared prepared;
    prepared.rows.reserve(records.size());
    for (const T& record : records)
        prepared.rows << rowFor(record);
    prepared.insert = SyncRepo::prepareInsert(prepared.rows);
    return prepared;
}
