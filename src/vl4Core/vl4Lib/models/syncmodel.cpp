/*
 * Queues outgoing changes as rows of two outbox tables and keeps an atomic count of the unsent
 * ones, which views see as the row count. Rows from makeRow go either through store(), which
 * writes, counts and optionally announces them, or through the InTransaction methods, whose caller
 * calls committing() before its COMMIT and announce() or countCommitted() after it. Marking rows
 * as sent lowers the count, and update() replaces it with one read from the database. Each change
 * of the count ends in signalReset(), which brings the model reset to the model's own thread.
 */
#include "models/syncmodel.h"

#include "api/asyncsqlquery.h"
#include "appcore/envvariable.h"
#include "devices/shared/continuation.h"
#include "devices/shared/rowuuid.h"
#include "entities/syncentity.h"
#include "entities/user.h"
#include "exceptions/appexception.h"
#include "repos/syncrepo.h"
#include "utils/actinguserscope.h"

#include <QDateTime>
#include <QMetaMethod>
#include <QMetaObject>
#include <QSqlQuery>
#include <QThread>
#include <QtConcurrent>

#include <optional>

namespace {

constexpr const char* Tag = "[MODEL][SYNC]";
constexpr const char* File = "syncmodel.cpp";

} // namespace

SyncModel::SyncModel(EnvVariable<User>* currentUser, QObject* parent)
    : EntityModel(parent), m_currentUser(currentUser)
{
}

SyncModel::~SyncModel() = default;

int SyncModel::rowCount(const QModelIndex&) const
{
    return m_unsent.load();
}

// An invalid value for each index and role: the rows have no content to show, only their number
// matters.
QVariant SyncModel::data(const QModelIndex&, int) const
{
    return {};
}

void SyncModel::setSupportMode(bool on)
{
    m_supportMode = on;
}

bool SyncModel::supportMode() const
{
    return m_supportMode.load();
}

Sync SyncModel::makeRow(const QString& entityUuid, const QString& name, const QByteArray& bodyText) const
{
    // The empty object leaves `body` empty, which is how emitInserted later recognises a row whose
    // object has still to be built from its text.
    Sync row = makeRow(entityUuid, name, QJsonObject());
    row.bodyText = bodyText;
    return row;
}

Sync SyncModel::makeRow(const QString& entityUuid, const QString& name, const QJsonObject& body) const
{
    Sync row;
    row.uuid = KktPrintingShared::newRowUuid();
    row.entity_uuid = entityUuid;
    row.name = name;
    row.body = body;
    row.is_sync = false;
    // A flow run for another device stamps the user that device signed in.
    const int acting = ActingUserScope::current();
    // An acting user of 0 means that none is set. With acting user 7 and signed-in user 3 the row
    // gets 7; with 0 it gets 3; without a current-user variable it gets 0.
    row.updated_by = acting ? acting : (m_currentUser ? m_currentUser->value().id : 0);
    row.updated_at = QDateTime::currentSecsSinceEpoch();
    return row;
}

void SyncModel::signalReset()
{
    if (QThread::currentThread() == thread()) {
        beginResetModel();
        endResetModel();
        return;
    }
    // One reset waiting on the model's thread serves every change before it
    // (the views read the counter when it comes): a busy writer posts one.
    if (m_resetPosted.exchange(true))
        return;
    // Only the writer whose exchange found false gets here; later ones find true and leave,
    // because the waiting reset will read their change too.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the reset, not after it: a change made while the views are reading
            // then posts a reset of its own instead of relying on one that may have read the old
            // number.
            m_resetPosted.store(false);
            beginResetModel();
            endResetModel();
        },
        Qt::QueuedConnection);
}

void SyncModel::addToCounter(int delta)
{
    // The number changes before the signal, so that a reset already waiting shows the new value.
    m_unsent.fetch_add(delta);
    signalReset();
}

void SyncModel::setCounter(int value)
{
    m_unsent.store(value);
    signalReset();
}

VoidFuture SyncModel::store(const QList<Sync>& rows, bool announceRows)
{
    // Counting and announcing belong to the continuation of the write, so a failed insert leaves
    // the counter alone.
    return vl::onFailed(vl::then(SyncRepo::insert(rows),
                            [this, rows, announceRows] {
                                addToCounter(int(rows.size()));
                                if (announceRows) {
                                    // `ownChanges` goes out before `inserted`, the same order as
                                    // committing() followed by announce() in the transactional
                                    // path.
                                    committing(rows);
                                    emitInserted(rows);
                                }
                            }),
        [](const AppException& error) {
            logFailure(Tag, OpSave, error, File, __LINE__);
            // Raised again after logging, so that the returned future stays failed; without this
            // the handler would turn the failure into a success.
            error.raise();
        });
}

QList<Sync> SyncModel::insertPreparedInTransaction(const QSqlDatabase& db, const Prepared& prepared)
{
    if (supportMode())
        return {};
    try {
        SyncRepo::insertOn(db, prepared.insert);
    } catch (const AppException& error) {
        logFailure(Tag, OpSave, error, File, __LINE__);
        throw;
    }
    return prepared.rows;
}

QList<Sync> SyncModel::insertRowsInTransaction(const QSqlDatabase& db, const QList<Sync>& rows)
{
    // Leaves before a statement is prepared for zero rows.
    if (rows.isEmpty())
        return {};
    return insertPreparedInTransaction(db, Prepared{rows, SyncRepo::prepareInsert(rows)});
}

void SyncModel::countCommitted(const QList<Sync>& rows)
{
    if (!supportMode())
        addToCounter(int(rows.size()));
}

void SyncModel::committing(const QList<Sync>& rows)
{
    if (!supportMode() && !rows.isEmpty())
        emit ownChanges(rows);
}

void SyncModel::announce(const QList<Sync>& rows)
{
    if (supportMode())
        return;
    // Counted first, so that a directly connected receiver of `inserted` already finds the rows in
    // rowCount().
    addToCounter(int(rows.size()));
    emitInserted(rows);
}

// Takes the list by value because it fills in bodies: the caller's rows keep their text-only form.
void SyncModel::emitInserted(QList<Sync> rows)
{
    // Its receivers (the link to the other terminals) read each row's body as
    // an object: the rows of records' changes get it from their stored text
    // here, on the writer's thread rather than the receivers', and only while
    // something listens.
    static const QMetaMethod signal = QMetaMethod::fromSignal(&SyncModel::inserted);
    if (!isSignalConnected(signal))
        return;
    for (Sync& row : rows) {
        // A row that already has an object keeps it; only one with nothing but text is converted.
        if (row.body.isEmpty() && !row.bodyText.isEmpty())
            row.body = row.bodyObject();
    }
    emit inserted(rows);
}

VoidFuture SyncModel::insert(const QList<Sync>& rows)
{
    if (supportMode())
        return finished();
    return store(rows, false);
}

VoidFuture SyncModel::insertHttpSyncs(const QList<Sync>& rows)
{
    if (supportMode())
        return finished();
    // Only the number of rows is carried into the continuation, since nothing is announced for
    // these requests.
    return vl::onFailed(
        vl::then(SyncRepo::insertHttpSync(rows), [this, count = int(rows.size())] { addToCounter(count); }),
        [](const AppException& error) {
            logFailure(Tag, OpSave, error, File, __LINE__);
            error.raise();
        });
}

VoidFuture SyncModel::insert(SyncEntity* entity, bool silent)
{
    if (supportMode() || !entity)
        return finished();
    // The record is turned into a row here, before the write starts, so the pointer is not needed
    // once this call returns.
    return store({makeRow(entity->uuid, entity->tableName(), entity->toJson())}, !silent);
}

// Lowers the counter once `statement` has succeeded. `count` is the number of uuids asked for, not
// of rows changed, so callers pass each still unsent row once: three uuids take a counter of 10 to
// 7.
VoidFuture SyncModel::mark(QFuture<void> statement, int count)
{
    return vl::onFailed(vl::then(statement, [this, count] { addToCounter(-count); }), [](const AppException& error) {
        logFailure(Tag, OpSync, error, File, __LINE__);
        error.raise();
    });
}

VoidFuture SyncModel::synced(const QList<QString>& uuids)
{
    if (supportMode())
        return finished();
    return mark(SyncRepo::synced(uuids), int(uuids.size()));
}

VoidFuture SyncModel::httpSynced(const QList<QString>& uuids)
{
    if (supportMode())
        return finished();
    return mark(SyncRepo::httpSynced(uuids), int(uuids.size()));
}

QFuture<bool> SyncModel::httpRefused(const QString& uuid, const QString& answer, int maxAttempts)
{
    if (supportMode())
        return QtFuture::makeReadyFuture(false);
    return vl::onFailed(vl::then(SyncRepo::httpRefused(uuid, answer, maxAttempts),
                            [this, uuid] {
                                // Reads back the state the refusal left in the row, to learn
                                // whether this was the last attempt. A row that is not found
                                // counts as not failed.
                                QSqlQuery query = AsyncSQLQuery::execHere(
                                    QStringLiteral("SELECT is_sync FROM http_sync WHERE uuid = ?"), {uuid});
                                const bool failed = query.next() && query.value(0).toInt() == SyncRepo::Failed;
                                // Ends the SELECT before the counter is changed and the views are
                                // told.
                                query.finish();
                                // A failed row leaves the unsent total, just as a sent one does; a
                                // row in another state stays counted.
                                if (failed)
                                    addToCounter(-1);
                                return failed;
                            }),
        [](const AppException& error) -> bool {
            logFailure(Tag, OpSync, error, File, __LINE__);
            error.raise();
            // Not reached, as raise() throws; it gives the handler the bool result it declares.
            return false;
        });
}

QFuture<QList<Sync>> SyncModel::readUnsent(const QString& sql, int limit) const
{
    if (supportMode())
        return QtFuture::makeReadyFuture(QList<Sync>());
    return AsyncSQLQuery::read(sql, {limit}, [](QSqlQuery& query) {
        QList<Sync> rows;
        while (query.next()) {
            Sync row;
            row.fromQuery(query);
            // Both queries passed in select only rows with is_sync = 0, so the flag is set to
            // match.
            row.is_sync = false;
            rows << row;
        }
        return rows;
    });
}

QFuture<QList<Sync>> SyncModel::unsyncEnities(int limit) const
{
    return readUnsent(QStringLiteral("SELECT * FROM sync WHERE is_sync = 0 ORDER BY id LIMIT ?"), limit);
}

QFuture<QList<Sync>> SyncModel::unsyncHttpEntities(int limit) const
{
    return readUnsent(QStringLiteral("SELECT * FROM http_sync WHERE is_sync = 0 ORDER BY id LIMIT ?"), limit);
}

VoidFuture SyncModel::update(const QString&)
{
    if (supportMode())
        return finished();
    // Both counts come from one statement, so 4 unsent records and 3 unsent requests give 7.
    return vl::onFailed(
        vl::then(AsyncSQLQuery::read(QStringLiteral("SELECT (SELECT COUNT(*) FROM sync WHERE is_sync = 0) +  "
                                                    "(SELECT COUNT(*) FROM http_sync WHERE is_sync = 0) as count"),
                     {},
                     [](QSqlQuery& query) {
                         return query.next() ? std::optional<int>(query.value(QStringLiteral("count")).toInt())
                                             : std::nullopt;
                     }),
            [this](std::optional<int> count) {
                // Without a result row the old number stands, and the views are still told to read
                // it again.
                if (count)
                    setCounter(*count);
                else
                    signalReset();
            }),
        [](const AppException& error) {
            logFailure(Tag, OpLoad, error, File, __LINE__);
            error.raise();
        });
}

VoidFuture SyncModel::removeOldEntity(int)
{
    if (supportMode())
        return finished();
    // The lambda captures nothing, so the clean-up does not depend on the model while it runs on
    // the pool.
    return QtConcurrent::run([] {
        try {
            // Newest is judged by ROWID: of 5200 sent rows the 200 oldest go. Unsent rows are
            // outside both conditions, so the counter needs no change.
            AsyncSQLQuery::execHere(QStringLiteral(" DELETE FROM sync WHERE is_sync = 1  AND uuid NOT IN ( SELECT uuid "
                                                   "FROM sync  WHERE is_sync = 1  ORDER BY ROWID DESC LIMIT 5000) "));
            AsyncSQLQuery::execHere(QStringLiteral(" DELETE FROM http_sync WHERE is_sync = 1 "));
        } catch (const AppException& error) {
            // Logged but not raised, so the future ends normally. If the first DELETE fails, the
            // second is skipped until the next call.
            logFailure(Tag, OpRemove, error, File, __LINE__);
        }
    });
}

VoidFuture SyncModel::removeHttpEntity(const QString& entityUuid)
{
    if (supportMode())
        return finished();
    // The uuid is copied into the lambda because the caller's reference may be gone by the time
    // the pool runs it. As in removeOldEntity, a failure is only logged.
    return QtConcurrent::run([entityUuid] {
        try {
            AsyncSQLQuery::execHere(QStringLiteral("DELETE FROM http_sync WHERE entity_uuid = ?"), {entityUuid});
        } catch (const AppException& error) {
            logFailure(Tag, OpRemove, error, File, __LINE__);
        }
    });
}
