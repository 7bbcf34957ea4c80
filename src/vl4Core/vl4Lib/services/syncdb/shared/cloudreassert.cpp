/*
 * Finds own field values that the stored rows no longer hold and puts them back. The unsettled
 * fields are grouped by row, and each row goes to the instantiation of one template that fits its
 * table. That step settles a field, leaves it for a later run, or restores it under a fresh time
 * and returns a change set. The change sets are gathered by table and written to the outbox
 * together at the end, on the caller's connection.
 */
#include "services/syncdb/shared/cloudreassert.h"

#include "api/asyncsqlquery.h"
#include "entities/client.h"
#include "entities/keg.h"
#include "entities/kegaction.h"
#include "entities/order.h"
#include "entities/receipt.h"
#include "entities/receiptitem.h"
#include "entities/receiptitemrecipechange.h"
#include "entities/receiptitemstatusat.h"
#include "entities/receiptpayment.h"
#include "models/syncmodel.h"
#include "repos/entityrepo.h"
#include "repos/readerquery.h"
#include "services/syncdb/shared/awaitfuture.h"
#include "services/syncdb/shared/cloudhandover.h"
#include "services/syncdb/shared/fieldversions.h"
#include "utils/logmessage.h"

#include <QHash>
#include <QJsonArray>
#include <QSqlQuery>

#include <functional>

namespace {

// One row's own fields the cloud has not shown, with what to do about them.
struct RowWork
{
    QString table;
    QString uuid;
    QList<FieldVersions::Unsettled> fields;
};

// Whether the outbox row that carried an own change has gone to the cloud
// (a row no longer kept went long ago).
bool sentToCloud(const QString& outbox)
{
    // Without an outbox row there is nothing to wait for, so the field may be settled at once.
    if (outbox.isEmpty())
        return true;
    QSqlQuery query = AsyncSQLQuery::execHere(QStringLiteral("SELECT is_sync FROM sync WHERE uuid = ?"), {outbox});
    return !query.next() || query.value(0).toInt() != 0;
}

// Looks at one row of table T; the change set to send again, empty when none.
template <class T>
QJsonObject reassert(const RowWork& work, qint64 now)
{
    const T stored = SyncAwait::await(
        ReaderQuery::one<T>(QStringLiteral("SELECT * FROM `%1` WHERE uuid = ?").arg(T::staticTableName), {work.uuid}));
    // The row is gone, so no value can be written back; settling its fields keeps them from being
    // looked at again on each run.
    if (stored.uuid.isEmpty()) {
        for (const FieldVersions::Unsettled& field : work.fields)
            FieldVersions::settle(work.table, work.uuid, field.field);
        return {};
    }
    const QJsonObject storedJson = stored.toJson();
    QJsonObject restored; // the own values the pull wrote over
    for (const FieldVersions::Unsettled& field : work.fields) {
        // The own value in the form the record holds it.
        T own;
        // The noted value goes through the record class and back, so that both sides are compared
        // in one form: a noted text "5" in a numeric field comes out as 5 and equals a stored 5,
        // where a raw comparison would restore it for nothing.
        QJsonObject withOwn = storedJson;
        withOwn.insert(field.field, field.version.value);
        own.fromJson(withOwn);
        const QJsonValue ownValue = own.toJson().value(field.field);
        // A field the record's JSON does not carry can be neither compared nor restored, so it is
        // handled like a value that is still held. While its outbox row waits to be sent, the
        // field stays unsettled and comes up again in the next run.
        if (!storedJson.contains(field.field) || storedJson.value(field.field) == ownValue) {
            if (sentToCloud(field.version.outbox))
                FieldVersions::settle(work.table, work.uuid, field.field);
            continue;
        }
        restored.insert(field.field, ownValue);
    }
    if (restored.isEmpty())
        return {};
    // With a stored time of 1005 and a clock at 1000 this gives 1005; with the clock at 1010 it
    // gives 1010.
    const qint64 fresh = ChangeMerge::freshTime(stored.updated_at, now);
    QJsonObject merged = storedJson;
    // Only the columns listed here are written, so whatever else the pull brought into the row
    // stays as it is.
    QStringList columns{QStringLiteral("updated_at")};
    QHash<QString, FieldVersion> noted;
    for (auto it = restored.constBegin(); it != restored.constEnd(); ++it) {
        merged.insert(it.key(), it.value());
        columns << it.key();
        // The version is noted as settled from the start and names no outbox row, which is what
        // limits the sending to one repeat.
        noted.insert(it.key(), FieldVersion{fresh, QString(), it.value(), QString(), true});
    }
    merged.insert(QStringLiteral("updated_at"), fresh);
    T record;
    record.fromJson(merged);
    SyncAwait::await(EntityRepo::merge(QList<T>{record}, columns));
    // The row time noted must equal the "updated_at" just written, or RowVersions::currentFor
    // would not take the notes as those of the stored row.
    FieldVersions::note(work.table, work.uuid, fresh, noted);
    // Only the restored fields are sent: the whole row would carry the pulled values of the other
    // fields as changes of this new time too.
    QJsonObject again = restored;
    again.insert(QStringLiteral("uuid"), work.uuid);
    again.insert(QStringLiteral("updated_at"), fresh);
    if (storedJson.contains(QStringLiteral("updated_by")))
        again.insert(QStringLiteral("updated_by"), storedJson.value(QStringLiteral("updated_by")));
    VL_LOG_DEBUG("[SYNCDB] op=reassert table=", work.table, " uuid=", work.uuid, " fields=", restored.size());
    return again;
}

using Reassert = std::function<QJsonObject(const RowWork&, qint64)>;

const QHash<QString, Reassert>& reasserters()
{
    static const QHash<QString, Reassert> byTable{
        {Client::staticTableName, &reassert<Client>},
        {Keg::staticTableName, &reassert<Keg>},
        {KegAction::staticTableName, &reassert<KegAction>},
        {Order::staticTableName, &reassert<Order>},
        {Receipt::staticTableName, &reassert<Receipt>},
        {ReceiptItem::staticTableName, &reassert<ReceiptItem>},
        {ReceiptItemRecipeChange::staticTableName, &reassert<ReceiptItemRecipeChange>},
        {ReceiptItemStatusAt::staticTableName, &reassert<ReceiptItemStatusAt>},
        {ReceiptPayment::staticTableName, &reassert<ReceiptPayment>},
    };
    return byTable;
}

} // namespace

CloudReassert::Result CloudReassert::run(SyncModel& outbox, const QSqlDatabase& db, qint64 now)
{
    QList<RowWork> rows;
    for (const FieldVersions::Unsettled& field : FieldVersions::unsettled()) {
        // Only neighbouring entries are joined: fields listed as A, A, B make two rows, while A,
        // B, A would make three and could give row A two change sets.
        if (rows.isEmpty() || rows.last().table != field.table || rows.last().uuid != field.uuid)
            rows << RowWork{field.table, field.uuid, {}};
        rows.last().fields << field;
    }
    Result result;
    QJsonObject batch;
    for (const RowWork& work : std::as_const(rows)) {
        // Fields of a table that has no entry in the map are left unsettled.
        const auto reasserter = reasserters().constFind(work.table);
        if (reasserter == reasserters().constEnd())
            continue;
        const QJsonObject again = (*reasserter)(work, now);
        if (again.isEmpty())
            continue;
        // The array taken out is a copy, empty for the table's first change, so it has to be
        // inserted again after the append.
        QJsonArray changes = batch.value(work.table).toArray();
        changes.append(again);
        batch.insert(work.table, changes);
        if (!result.tables.contains(work.table))
            result.tables << work.table;
    }
    // No origin is passed, which marks the outbox rows as this terminal's own.
    if (!batch.isEmpty())
        result.outbox = outbox.insertRowsInTransaction(db, CloudHandOver::rows(batch));
    return result;
}
