#include "services/syncdb/shared/entitiesupdater.h"

#include "api/asyncsqlquery.h"
#include "appcore/appenv.h"
#include "entities/client.h"
#include "entities/gadgetcodec.h"
#include "entities/keg.h"
#include "entities/kegaction.h"
#include "entities/order.h"
#include "entities/receipt.h"
#include "entities/receiptitem.h"
#include "entities/receiptitemrecipechange.h"
#include "entities/receiptitemstatusat.h"
#include "entities/receiptpayment.h"
#include "entities/shift.h"
#include "entities/shifttransaction.h"
#include "exceptions/appexception.h"
#include "exceptions/dbexception.h"
#include "exceptions/textexception.h"
#include "repos/entityrepo.h"
#include "repos/logicservice.h"
#include "repos/readerquery.h"
#include "repos/writetransaction.h"
#include "services/syncdb/shared/awaitfuture.h"
#include "services/syncdb/shared/changemerge.h"
#include "services/syncdb/shared/cloudhandover.h"
#include "services/syncdb/shared/fieldversions.h"
#include "services/syncdb/shared/heldchanges.h"
#include "services/syncdb/shared/tablesupdater.h"
#include "utils/dbconnectionmanager.h"
#include "utils/logmessage.h"
#include "utils/sqlitestatement.h"

#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMetaObject>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QThreadPool>
#include <QtConcurrent>

#include <sqlite3.h>

#include <algorithm>


namespace {

const char* const SourceFile = "entitiesupdater.cpp";

using SyncAwait::await;

// "updated_at" as Unix seconds, converted as the records convert it (a text
// or a fraction included); 0 when absent or not convertible.
qint64 updatedAtOf(const QJsonObject& row)
{
    QVariant value;
    GadgetCodec::convertJson(row.value(QLatin1String("updated_at")), GadgetCodec::Kind::LongLong, &value);
    return value.toLongLong();
}

// The row's key, converted as the records convert it (a number gives its digits).
QString uuidOf(const QJsonObject& row)
{
    QVariant value;
    GadgetCodec::convertJson(row.value(QLatin1String("uuid")), GadgetCodec::Kind::String, &value);
    return value.toString();
}

// Set by a table whose write failed during the batch running on this thread.
thread_local bool batchFailed = false;

// The sender whose data the batch running on this thread is (empty: not known).
thread_local QString batchSender;

// The fields of the batch running on this thread whose stored value held
// against a change of the same second, by row key: the batch is handed on
// without them.
thread_local QHash<QString, QSet<QString>> keptFields;

// The records the batch running on this thread wrote.
thread_local int batchWritten = 0;

// The change sets this batch sends again (ChangeMerge), by table: written
// to the outbox in the batch's transaction.
thread_local QList<QPair<QString, QJsonObject>> resent;

// What the batch running on this thread does once its transaction has
// committed (announcements, environment updates, signals): nobody hears of a
// change before it can be read. Null outside a batch.
thread_local QList<std::function<void()>>* afterCommit = nullptr;

void whenCommitted(std::function<void()> action)
{
    if (afterCommit)
        afterCommit->append(std::move(action));
    else
        action();
}

// One table of a batch: a savepoint inside the batch's write transaction, so
// that a table the store refuses is undone alone and the batch commits once.
//
// Some failures (a full disk among them) make SQLite roll the whole
// transaction back, not just the statement. A savepoint taken after that
// would open a transaction of its own and its release would commit the
// table alone; so none is taken then, and the batch fails whole.
class TableSavepoint
{
public:
    TableSavepoint() : m_db(DbConnectionManager::instance()->database())
    {
        sqlite3* handle = SqliteStatement::handleOf(m_db);
        if (handle && sqlite3_get_autocommit(handle))
            throw DBException(QSqlError(QStringLiteral("The batch's transaction was rolled back by the store"),
                                        QStringLiteral("no table of the batch is written after that"),
                                        QSqlError::TransactionError));
        AsyncSQLQuery::execReusedOn(m_db, QStringLiteral("SAVEPOINT entities_table"), {});
        m_active = true;
    }
    ~TableSavepoint()
    {
        if (!m_active)
            return;
        QSqlQuery query(m_db);
        query.exec(QStringLiteral("ROLLBACK TO entities_table"));
        query.exec(QStringLiteral("RELEASE entities_table"));
    }
    TableSavepoint(const TableSavepoint&) = delete;
    TableSavepoint& operator=(const TableSavepoint&) = delete;

    void commit()
    {
        AsyncSQLQuery::execReusedOn(m_db, QStringLiteral("RELEASE entities_table"), {});
        m_active = false;
    }

private:
    QSqlDatabase m_db;
    bool m_active = false;
};

// A received row without the values its record cannot read (an object
// where a number belongs, a text that holds no number): over a stored row
// such a value changes nothing, the field keeps what is stored, with one
// log line naming table, uuid and key. A row not stored yet is read whole
// (the field takes its empty value).
template <class T>
QJsonObject readableOver(const QJsonObject& row, const T& stored, const char* operation)
{
    if (stored.uuid.isEmpty())
        return row;
    QJsonObject readable = row;
    for (const QString& key : T::recordCodec().unconvertedKeys(row)) {
        readable.remove(key);
        logMessage(vl::logText("[SYNCDB] op=", operation, " status=kept table=", T::staticTableName,
                               " uuid=", stored.uuid, " key=", key),
                   SourceFile, operation, __LINE__, 2);
    }
    return readable;
}

void logFailure(const char* operation, const AppException& error)
{
    batchFailed = true;
    logMessage(vl::logText("[SYNCDB] op=", operation, " status=error msg=", error.message(), " desc=",
                           error.description()),
               SourceFile, operation, __LINE__, 2);
}

// Writes the records with one statement (or a few, for long lists) inside
// the caller's transaction. When the store refuses a row, the records are
// written one by one and only the refused ones are skipped, each with a log
// line; a lone record that is refused is skipped the same way, so that one
// bad row never keeps the rest of a batch, or the sender's next batches,
// from being taken. Returns the records written. Other store failures throw.
template <class T, class Insert>
QList<T> writeRecords(const QList<T>& records, const char* operation, Insert insert)
{
    if (records.isEmpty())
        return records;
    const auto skip = [operation](const T& record, const DBException& error) {
        logMessage(vl::logText("[SYNCDB] op=", operation, " status=error row=", record.uuid, " msg=",
                               error.message(), " desc=", error.description()),
                   SourceFile, operation, __LINE__, 2);
    };
    try {
        await(insert(records));
        return records;
    } catch (const DBException& error) {
        if (!DBException::isRowRefusal(error.error()))
            throw;
        if (records.size() == 1) {
            skip(records.first(), error);
            return {};
        }
    }
    QList<T> written;
    for (const T& record : records) {
        try {
            await(insert(QList<T>{record}));
            written << record;
        } catch (const DBException& error) {
            if (!DBException::isRowRefusal(error.error()))
                throw;
            skip(record, error);
        }
    }
    return written;
}

// Writes records made from received rows, each over its stored row with
// only the fields its row named (`named[i]` for records[i]; see
// EntityRepo::merge): every other column keeps its value as stored, also
// one the record class does not carry. Runs of records that name the same
// fields share a statement; the order of the records is kept.
template <class T, class Merge>
QList<T> writeMerged(const QList<T>& records, const QList<QStringList>& named, const char* operation, Merge merge)
{
    QList<T> written;
    qsizetype first = 0;
    while (first < records.size()) {
        QStringList columns = named.value(first);
        const QStringList own = records.at(first).columns();
        columns.removeIf([&own](const QString& column) { return !own.contains(column); });
        if (columns.isEmpty())
            columns << QStringLiteral("uuid"); // nothing to write over a stored row
        qsizetype end = first + 1;
        while (end < records.size() && named.value(end) == named.value(first))
            ++end;
        written += writeRecords(records.mid(first, end - first), operation,
                                [&merge, &columns](const QList<T>& list) { return merge(list, columns); });
        first = end;
    }
    return written;
}

template <class T>
QList<T> writeMerged(const QList<T>& records, const QList<QStringList>& named, const char* operation)
{
    return writeMerged(records, named, operation,
                       [](const QList<T>& list, const QStringList& columns) { return EntityRepo::merge(list, columns); });
}

// The fields a received row names, in a fixed order (records naming the
// same fields share a statement).
QStringList namedFields(const QJsonObject& row)
{
    QStringList fields = row.keys();
    fields.sort();
    return fields;
}

// The change sets kept for want of their rows that a table of the batch took,
// with their turns (HeldChanges::take): forgotten once the table has committed.
using TakenChanges = QList<QPair<QString, quint64>>;

// A change set kept for want of its row goes with the row's change set that
// comes; a change set that cannot make the row it names (`stored`: the store
// holds the row) is kept instead of written: false then.
bool withHeldChange(const QString& table, const QString& uuid, bool stored, QJsonObject& change,
                    TakenChanges& taken)
{
    if (uuid.isEmpty())
        return true;
    quint64 turn = 0;
    if (const std::optional<QJsonObject> held = HeldChanges::take(table, uuid, &turn)) {
        change = HeldChanges::merged(*held, change);
        taken << qMakePair(uuid, turn);
    }
    if (!stored && !HeldChanges::makesRow(table, change)) {
        HeldChanges::keep(table, uuid, change);
        return false;
    }
    return true;
}

void forgetTaken(const QString& table, const TakenChanges& taken)
{
    for (const auto& [uuid, turn] : taken)
        HeldChanges::forget(table, uuid, turn);
}

// The columns of a table of the store, read once.
bool isColumn(const QString& table, const QString& column)
{
    static QMutex mutex;
    static QHash<QString, QSet<QString>> columns;
    QMutexLocker lock(&mutex);
    auto known = columns.find(table);
    if (known == columns.end()) {
        QSet<QString> names;
        QSqlQuery query = AsyncSQLQuery::execHere(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
        while (query.next())
            names.insert(query.value(0).toString());
        known = columns.insert(table, names);
    }
    return known->contains(column);
}

// Writes values in the record's JSON form back into columns of a stored row
// (a text, a number, a boolean as 1 or 0, null as NULL).
void restoreFields(const QString& table, const QString& uuid, const QJsonObject& fields)
{
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        if (!isColumn(table, it.key()))
            continue;
        const QVariant value = it.value().isBool() ? QVariant(it.value().toBool() ? 1 : 0)
                               : it.value().isNull() ? QVariant(QMetaType(QMetaType::QString))
                                                     : it.value().toVariant();
        AsyncSQLQuery::execHere(QStringLiteral("UPDATE `%1` SET `%2` = ? WHERE uuid = ?").arg(table, it.key()),
                                {value, uuid});
    }
}

// The origin noted for data whose sender is not known (never this terminal's).
const QString UnknownSender = QStringLiteral("?");

// The outbox rows of the change sets a batch sends again.
QList<Sync> resentRows(const QList<QPair<QString, QJsonObject>>& changes)
{
    QJsonObject batch;
    for (const auto& [table, change] : changes) {
        QJsonArray rows = batch.value(table).toArray();
        rows.append(change);
        batch.insert(table, rows);
    }
    return CloudHandOver::rows(batch);
}

} // namespace

// The writer of each synchronised table.
const QHash<QString, EntitiesUpdater::Operation>& EntitiesUpdater::operations()
{
    static const QHash<QString, Operation> writers{
        {Client::staticTableName, &EntitiesUpdater::updateClient},
        {Keg::staticTableName, &EntitiesUpdater::updateKeg},
        {KegAction::staticTableName, &EntitiesUpdater::updateKegAction},
        {Order::staticTableName, &EntitiesUpdater::updateOrder},
        {Receipt::staticTableName, &EntitiesUpdater::updateReceipt},
        {ReceiptItem::staticTableName, &EntitiesUpdater::updateReceiptItem},
        {ReceiptItemRecipeChange::staticTableName, &EntitiesUpdater::updateReceiptItemRecipeChange},
        {ReceiptItemStatusAt::staticTableName, &EntitiesUpdater::updateReceiptItemStatusAt},
        {ReceiptPayment::staticTableName, &EntitiesUpdater::updateReceiptPayment},
        {Shift::staticTableName, &EntitiesUpdater::updateShift},
        {ShiftTransaction::staticTableName, &EntitiesUpdater::updateShiftTransactions},
    };
    return writers;
}

QStringList EntitiesUpdater::syncedTables()
{
    QStringList tables = operations().keys();
    tables.sort();
    return tables;
}

EntitiesUpdater::EntitiesUpdater(AppEnv* env, LogicService* logic, QObject* parent)
    : QObject(parent), env(env), logic(logic)
{
}

EntitiesUpdater::~EntitiesUpdater()
{
    QList<QFuture<int>> running;
    {
        QMutexLocker lock(&batchesMutex);
        running = batches;
    }
    for (QFuture<int>& batch : running) {
        try {
            batch.waitForFinished();
        } catch (...) {
        }
    }
}

QFuture<int> EntitiesUpdater::update(const QJsonObject& changes, const QString& from)
{
    QFuture<int> batch =
        QtConcurrent::run(QThreadPool::globalInstance(), [this, changes, from] { return runBatch(changes, from); });
    QMutexLocker lock(&batchesMutex);
    batches.removeIf([](const QFuture<int>& f) { return f.isFinished(); });
    batches << batch;
    return batch;
}

QJsonArray EntitiesUpdater::mergeRowsByUuid(const QJsonArray& rows)
{
    QList<QJsonObject> merged;
    QHash<QString, qsizetype> at;
    for (const QJsonValue& element : rows) {
        const QJsonObject row = element.toObject();
        const QString key = uuidOf(row);
        const auto found = at.constFind(key);
        if (found == at.constEnd()) {
            at.insert(key, merged.size());
            merged << row;
            continue;
        }
        // An older form that comes later (a master's relay of a change its
        // store did not take) does not undo a newer one.
        merged[found.value()] = HeldChanges::merged(merged.at(found.value()), row);
    }
    QJsonArray result;
    for (const QJsonObject& row : std::as_const(merged))
        result.append(row);
    return result;
}

QJsonObject EntitiesUpdater::mergeJson(const QJsonObject& incoming, const QJsonObject& stored)
{
    QJsonObject result = stored;
    for (auto it = incoming.constBegin(); it != incoming.constEnd(); ++it) {
        const auto target = result.find(it.key());
        if (target != result.end() && target.value() != it.value())
            target.value() = it.value();
    }
    return result;
}

QString EntitiesUpdater::rowKey(const QString& table, const QString& uuid)
{
    return table + QLatin1Char('\0') + uuid;
}

void EntitiesUpdater::noteOwn(const QList<Sync>& rows)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QList<QPair<QString, QJsonObject>> again;
    for (const Sync& row : rows) {
        if (!FieldVersions::tracked(row.name))
            continue;
        const QJsonObject change = row.body.isEmpty() ? row.bodyObject() : row.body;
        const QString uuid = uuidOf(change);
        if (uuid.isEmpty())
            continue;
        try {
            const RowVersions versions = FieldVersions::read(row.name, uuid);
            // Noted once, however many links listen to the outbox.
            const bool noted = std::any_of(versions.fields.cbegin(), versions.fields.cend(),
                                           [&row](const FieldVersion& field) { return field.outbox == row.uuid; });
            if (noted)
                continue;
            const ChangeMerge::Own own = ChangeMerge::own(versions, change, row.uuid, now);
            FieldVersions::note(row.name, uuid, updatedAtOf(change), own.noted, own.base);
            if (!own.restore.isEmpty()) {
                restoreFields(row.name, uuid, own.restore);
                announce(row.name);
            }
            if (own.resendAt == 0)
                continue;
            // Sent again as newer than the row as the others hold it.
            AsyncSQLQuery::execHere(QStringLiteral("UPDATE `%1` SET updated_at = ? WHERE uuid = ?").arg(row.name),
                                    {own.resendAt, uuid});
            FieldVersions::note(row.name, uuid, own.resendAt, {});
            QJsonObject resend = own.resend;
            resend.insert(QStringLiteral("updated_by"), row.updated_by);
            again << qMakePair(row.name, resend);
        } catch (const AppException& error) {
            // The row is merged by the row-level rule until its next change.
            logMessage(vl::logText("[SYNCDB] op=noteOwn status=error table=", row.name, " uuid=", uuid, " msg=",
                                   error.message(), " desc=", error.description()),
                       SourceFile, "noteOwn", __LINE__, 2);
        }
    }
    if (again.isEmpty() || !env)
        return;
    // In the writer's transaction: counted now, found by the delivery in the outbox.
    const QList<Sync> written =
        env->syncModel.insertRowsInTransaction(DbConnectionManager::instance()->database(), resentRows(again));
    env->syncModel.countCommitted(written);
}

void EntitiesUpdater::announce(const QString& table)
{
    AppEnv* target = env;
    if (!target)
        return;
    whenCommitted([target, table] {
        QMetaObject::invokeMethod(
            target, [target, table] { emit target->tablesChanged(TableSet{table}); }, Qt::QueuedConnection);
    });
}

int EntitiesUpdater::runBatch(const QJsonObject& changes, const QString& from)
{
    const QHash<QString, Operation>& writers = operations();
    batchFailed = false;
    batchWritten = 0;
    batchSender = from;
    keptFields.clear();
    resent.clear();
    QList<std::function<void()>> committed;
    afterCommit = &committed;
    struct Reset
    {
        ~Reset()
        {
            afterCommit = nullptr;
            batchSender.clear();
            keptFields.clear();
            resent.clear();
        }
    } reset;

    // One write transaction for the whole batch (one commit); each table is a
    // savepoint inside it.
    WriteTransaction batch;
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
        const QJsonArray rows = it.value().toArray();
        if (rows.isEmpty())
            continue;
        const QString table = it.key();
        const auto operation = writers.constFind(table);
        if (operation == writers.constEnd())
            continue;
        if (table == Shift::staticTableName) {
            const bool wasOpen = env->generalShift.value().isOpen();
            updateShift(rows);
            whenCommitted([this, wasOpen, table] {
                const bool isOpen = env->generalShift.value().isOpen();
                if (wasOpen != isOpen) {
                    if (isOpen)
                        emit generalShiftOpen();
                    else
                        emit generealShiftClose();
                }
                emit updateEnvEntity(table);
            });
        } else if (table == Order::staticTableName) {
            updateOrder(rows);
            whenCommitted([this, table] { emit updateEnvEntity(table); });
        } else {
            (this->*operation.value())(rows);
        }
    }
    // What is handed on goes to the cloud's outbox with the batch, not after
    // it: a terminal that stops between the two would have taken another
    // terminal's change without ever passing it to the cloud, and a local
    // change made in between would come before it in the outbox.
    const QJsonObject handedOn = batchFailed ? QJsonObject()
                                 : keptFields.isEmpty() ? changes
                                                        : withoutKeptFields(changes);
    QList<Sync> outbox;
    if (handOver && !batchFailed && env)
        outbox = env->syncModel.insertRowsInTransaction(batch.database(), CloudHandOver::rows(handedOn, from));
    // What this store merged from change sets older than its rows goes to
    // the others (and the cloud) again as its change of now.
    QList<Sync> again;
    if (env && !resent.isEmpty())
        again = env->syncModel.insertRowsInTransaction(batch.database(), resentRows(resent));
    batch.commit();
    afterCommit = nullptr;
    // Announced as every row of the outbox is: the links to the other
    // devices pass what is handed on to those that lack it (never back to
    // its sender, who holds it: Sync::origin), and no row is left behind
    // the marks of those that hold it.
    if (!outbox.isEmpty())
        env->syncModel.announce(outbox);
    if (!again.isEmpty())
        env->syncModel.announce(again);
    FieldVersions::pruneNowAndThen();
    for (const std::function<void()>& action : std::as_const(committed))
        action();
    if (batchFailed) {
        batchFailed = false;
        throw TextException(QStringLiteral("Не удалось записать изменения"),
                            QStringLiteral("The local store refused a table of the batch"));
    }
    emit needBackSync(handedOn);
    return batchWritten;
}

QJsonObject EntitiesUpdater::withoutKeptFields(const QJsonObject& changes)
{
    // What is handed on is what this store took: a value that lost here to
    // one of the same second must not come back to the others as this
    // terminal's later change.
    QJsonObject result;
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
        if (!it.value().isArray()) {
            result.insert(it.key(), it.value());
            continue;
        }
        QJsonArray rows;
        for (const QJsonValue& value : it.value().toArray()) {
            QJsonObject row = value.toObject();
            const auto kept = keptFields.constFind(rowKey(it.key(), uuidOf(row)));
            if (kept != keptFields.constEnd()) {
                for (const QString& field : kept.value())
                    row.remove(field);
                bool changesSomething = false;
                for (auto field = row.constBegin(); field != row.constEnd() && !changesSomething; ++field) {
                    changesSomething = ChangeMerge::isField(field.key()) && field.key() != QLatin1String("created_at");
                }
                if (!changesSomething)
                    continue;
            }
            rows.append(row);
        }
        if (!rows.isEmpty())
            result.insert(it.key(), rows);
    }
    return result;
}

template <class T>
void EntitiesUpdater::updateStandard(const QJsonArray& rows, const char* operation,
                                     const std::function<QFuture<T>(const QString&)>& read,
                                     const std::function<void(const T&, const T&)>& inspect,
                                     const std::function<void()>& beforeWrite)
{
    try {
        TableSavepoint transaction;
        QList<T> records;
        QList<QStringList> named;
        // The versions noted for each record written (by its uuid).
        struct Note
        {
            qint64 rowTime = 0;
            QHash<QString, FieldVersion> fields;
            std::optional<qint64> base;
        };
        QHash<QString, Note> notes;
        QList<QPair<QString, Note>> versionsOnly; // values held already, newer versions
        QList<QPair<QString, QJsonObject>> again;
        TakenChanges taken;
        const QString from = batchSender.isEmpty() ? UnknownSender : batchSender;
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // The forms of one row in the batch as one change set, each field
        // with the time of the form it comes from.
        for (ChangeMerge::Change received : ChangeMerge::collapse(rows, from, &updatedAtOf, &uuidOf)) {
            QJsonObject change = received.row;
            const QString uuid = uuidOf(change);
            const T stored = uuid.isEmpty() ? T() : await(read(uuid));
            if (!withHeldChange(T::staticTableName, uuid, !stored.uuid.isEmpty(), change, taken))
                continue;
            const QJsonObject row = readableOver(change, stored, operation);
            received.row = row;
            received.updatedAt = updatedAtOf(change);
            ChangeMerge::Stored current;
            if (!stored.uuid.isEmpty()) {
                current.row = stored.toJson();
                current.updatedAt = stored.updated_at;
                current.versions = FieldVersions::read(T::staticTableName, uuid);
                // The received values in the form the record holds them (a
                // number for a numeric text, ...), to compare with the stored.
                T readBack;
                readBack.fromJson(mergeJson(row, current.row));
                const QJsonObject theirs = readBack.toJson();
                for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
                    if (ChangeMerge::isField(it.key()) && theirs.contains(it.key()))
                        received.row.insert(it.key(), theirs.value(it.key()));
                }
            }
            const ChangeMerge::Decision decision = ChangeMerge::merge(current, received, now);
            const QString key = rowKey(T::staticTableName, uuid);
            for (const QString& field : decision.kept)
                keptFields[key].insert(field);
            if (!decision.writes) {
                if (!decision.noted.isEmpty())
                    versionsOnly << qMakePair(uuid, Note{stored.updated_at, decision.noted, std::nullopt});
                continue;
            }
            T record;
            QStringList fields;
            if (current.exists()) {
                QJsonObject merged = current.row;
                for (auto it = decision.write.constBegin(); it != decision.write.constEnd(); ++it) {
                    merged.insert(it.key(), it.value());
                    fields << it.key();
                }
                merged.insert(QStringLiteral("updated_at"), decision.updatedAt);
                fields << QStringLiteral("updated_at");
                record.fromJson(merged);
            } else {
                record.fromJson(row);
                fields = row.keys();
            }
            if (record.uuid.isEmpty())
                continue;
            if (inspect)
                inspect(record, stored);
            records << record;
            fields.sort();
            named << fields;
            notes.insert(record.uuid, Note{decision.updatedAt, decision.noted, decision.base});
            if (!decision.resend.isEmpty())
                again << qMakePair(QString(T::staticTableName), decision.resend);
        }
        if (beforeWrite)
            beforeWrite();
        const QList<T> written = writeMerged(records, named, operation);
        batchWritten += int(written.size());
        for (const T& record : written) {
            const Note note = notes.value(record.uuid);
            FieldVersions::note(T::staticTableName, record.uuid, note.rowTime, note.fields, note.base);
        }
        for (const auto& [uuid, note] : std::as_const(versionsOnly))
            FieldVersions::note(T::staticTableName, uuid, note.rowTime, note.fields);
        transaction.commit();
        resent += again;
        whenCommitted([taken] { forgetTaken(T::staticTableName, taken); });
        announce(T::staticTableName);
    } catch (const AppException& error) {
        logFailure(operation, error);
    }
}

void EntitiesUpdater::updateClient(const QJsonArray& rows)
{
    updateStandard<Client>(rows, "updateClient",
                           [](const QString& uuid) { return ClientLogic(uuid).client(); });
}

void EntitiesUpdater::updateKeg(const QJsonArray& rows)
{
    updateStandard<Keg>(rows, "updateKeg", [](const QString& uuid) { return KegLogic(uuid).keg(); });
}

void EntitiesUpdater::updateKegAction(const QJsonArray& rows)
{
    updateStandard<KegAction>(rows, "updateKegAction",
                              [](const QString& uuid) { return KegActionLogic(uuid).kegAction(); });
}

void EntitiesUpdater::updateOrder(const QJsonArray& rows)
{
    updateStandard<Order>(rows, "updateOrder", [](const QString& uuid) { return OrderLogic(uuid).order(); });
}

void EntitiesUpdater::updateReceipt(const QJsonArray& rows)
{
    updateStandard<Receipt>(rows, "updateReceipt",
                            [](const QString& uuid) { return ReceiptLogic(uuid).receipt(); });
}

void EntitiesUpdater::updateReceiptItem(const QJsonArray& rows)
{
    const bool kitchen = env && env->shortAppName.value() == QLatin1String("kt");
    bool newItem = false;
    updateStandard<ReceiptItem>(
        rows, "updateReceiptItem", [](const QString& uuid) { return ReceiptItemLogic(uuid).item(); },
        [kitchen, &newItem](const ReceiptItem& record, const ReceiptItem& stored) {
            if (kitchen && record.in_work && (stored.uuid.isEmpty() || !stored.in_work))
                newItem = true;
        },
        [this, &newItem] {
            if (newItem && !env->newReceiptItems.value())
                env->newReceiptItems.setValue(true);
        });
}

void EntitiesUpdater::updateReceiptItemStatusAt(const QJsonArray& rows)
{
    updateStandard<ReceiptItemStatusAt>(
        rows, "updateReceiptItemStatusAt",
        [](const QString& uuid) { return ReceiptItemStatusAtlLogic(uuid).itemStatusAt(); });
}

void EntitiesUpdater::updateReceiptPayment(const QJsonArray& rows)
{
    updateStandard<ReceiptPayment>(rows, "updateReceiptPayment",
                                   [](const QString& uuid) { return ReceiptPaymentLogic(uuid).receiptPayment(); });
}

void EntitiesUpdater::updateShiftTransactions(const QJsonArray& rows)
{
    const char* const operation = "updateShiftTransactions";
    try {
        TableSavepoint transaction;
        QList<ShiftTransaction> records;
        QList<QStringList> named;
        TakenChanges taken;
        const QJsonArray collapsed = mergeRowsByUuid(rows);
        for (const QJsonValue& element : collapsed) {
            // Always taken, merged over the stored transaction: a row that
            // carries some fields changes only those.
            QJsonObject change = element.toObject();
            const QString uuid = uuidOf(change);
            if (uuid.isEmpty())
                continue;
            const ShiftTransaction stored = await(ReaderQuery::one<ShiftTransaction>(
                QStringLiteral("SELECT * FROM shift_transaction WHERE uuid = ?"), {uuid}));
            if (!withHeldChange(ShiftTransaction::staticTableName, uuid, !stored.uuid.isEmpty(), change, taken))
                continue;
            const QJsonObject row = readableOver(change, stored, operation);
            ShiftTransaction record;
            record.fromJson(stored.uuid.isEmpty() ? row : mergeJson(row, stored.toJson()));
            if (!record.uuid.isEmpty()) {
                records << record;
                named << namedFields(row);
            }
        }
        batchWritten += int(writeMerged(records, named, operation).size());
        transaction.commit();
        whenCommitted([taken] { forgetTaken(ShiftTransaction::staticTableName, taken); });
        announce(ShiftTransaction::staticTableName);
    } catch (const AppException& error) {
        logFailure(operation, error);
    }
}

void EntitiesUpdater::updateReceiptItemRecipeChange(const QJsonArray& rows)
{
    // Read by its own uuid: a row that carries some fields (without its
    // item's uuid) changes only those.
    updateStandard<ReceiptItemRecipeChange>(rows, "updateReceiptItemRecipeChange", [](const QString& uuid) {
        return ReaderQuery::one<ReceiptItemRecipeChange>(
            QStringLiteral("SELECT * FROM receipt_item_recipe_change WHERE uuid = ?"), {uuid});
    });
}

void EntitiesUpdater::updateShift(const QJsonArray& rows)
{
    const char* const operation = "updateShift";
    try {
        TableSavepoint transaction;
        QList<Shift> records;
        QList<QStringList> named;
        TakenChanges taken;
        for (const QJsonValue& element : rows) {
            QJsonObject change = element.toObject();
            const QString uuid = uuidOf(change);
            const Shift stored = uuid.isEmpty() ? Shift() : await(ShiftLogic(uuid).shift());
            if (!withHeldChange(Shift::staticTableName, uuid, !stored.uuid.isEmpty(), change, taken))
                continue;
            const qint64 updatedAt = updatedAtOf(change);

            const QString currentUuid = logic ? QString() : env->generalShift.value().uuid;
            const Shift current =
                await(logic ? logic->shift(QString()).shift() : ShiftLogic(currentUuid).shift());
            const QJsonObject row = readableOver(change, stored, operation);
            if (!stored.uuid.isEmpty() && stored.updated_at > updatedAt)
                continue; // the stored shift is newer
            // A row that carries some fields changes only those: it is merged
            // over the stored shift, whose type counts when the row has none.
            const QString type = row.contains(QLatin1String("type")) ? row.value(QLatin1String("type")).toString()
                                                                      : stored.type;
            const QJsonObject merged = stored.uuid.isEmpty() ? row : mergeJson(row, stored.toJson());

            Shift record;
            if (!current.uuid.isEmpty()) {
                if (current.uuid == uuid)
                    record.fromJson(mergeJson(row, current.toJson()));
                else if (!current.isOpen() && type == Shift::GENERAL_TYPE)
                    record.fromJson(merged);
            } else if (type == Shift::GENERAL_TYPE) {
                record.fromJson(merged);
            }

            if (stored.uuid.isEmpty() && type == Shift::PERSONAL_TYPE) {
                record = Shift();
                record.fromJson(row);
            } else if ((!stored.uuid.isEmpty() && stored.type != Shift::GENERAL_TYPE)
                       || (stored.uuid.isEmpty() && type != Shift::PERSONAL_TYPE)) {
                record = Shift();
                record.fromJson(mergeJson(row, stored.uuid.isEmpty() ? Shift().toJson() : stored.toJson()));
            }
            if (!record.uuid.isEmpty()) {
                records << record;
                named << namedFields(row);
            }
        }
        records = writeMerged(records, named, operation, [this](const QList<Shift>& list, const QStringList& columns) {
            return env->shiftModel.merge(list, columns);
        });
        batchWritten += int(records.size());
        transaction.commit();

        whenCommitted([this, records, taken] {
            forgetTaken(Shift::staticTableName, taken);
            for (const Shift& record : records) {
                if (record.type == Shift::GENERAL_TYPE) {
                    env->generalShift.setValue(record);
                } else if (record.type == Shift::PERSONAL_TYPE) {
                    if (!env->personalShift.value().uuid.isEmpty())
                        env->personalShift.setValue(record);
                }
            }
        });
    } catch (const AppException& error) {
        logFailure(operation, error);
    }
}
