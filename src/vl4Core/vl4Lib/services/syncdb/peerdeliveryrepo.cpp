/*
 * Keeps two kinds of positions in the store, each with its own upsert: how far a receiver has
 * acknowledged this outbox, and how far this device has written a sender's. Delivery starts from
 * mark(), reads on with rowsAfter() and moves the stored position through advance(); place()
 * overrides it and falls back to mark() when the position cannot belong to this outbox. No state
 * is held between calls except in the tables, and the statements open no transaction of their own.
 */
#include "services/syncdb/peerdeliveryrepo.h"

#include "api/asyncsqlquery.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QStringList>

// The statements below spell the table name out, so changing this constant alone does not redirect
// them.
const QString PeerDeliveryRepo::Table = QStringLiteral("local_sync_delivery");

namespace {

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace

qint64 PeerDeliveryRepo::mark(const QString& receiver)
{
    QSqlQuery stored =
        AsyncSQLQuery::execHere(QStringLiteral("SELECT last_id FROM local_sync_delivery WHERE receiver = ?"), {receiver});
    // Each read ends before the write: an open read would keep a snapshot that
    // cannot become a write once another connection has written.
    if (stored.next()) {
        const qint64 last = stored.value(0).toLongLong();
        stored.finish();
        AsyncSQLQuery::execHere(QStringLiteral("UPDATE local_sync_delivery SET seen_at = ? WHERE receiver = ?"),
                                {now(), receiver});
        return last;
    }
    stored.finish();
    // With ids 1 to 10 and 8 the oldest unsent to the cloud, the start is 7. With none unsent, MIN
    // gives NULL, NULL - 1 stays NULL, and COALESCE takes the newest id, 10; an empty outbox gives
    // 0.
    QSqlQuery start = AsyncSQLQuery::execHere(QStringLiteral(
        "SELECT COALESCE((SELECT MIN(id) FROM sync WHERE is_sync = 0) - 1, (SELECT MAX(id) FROM sync), 0)"));
    const qint64 first = start.next() ? start.value(0).toLongLong() : 0;
    start.finish();
    AsyncSQLQuery::execHere(
        QStringLiteral("INSERT OR IGNORE INTO local_sync_delivery (receiver, last_id, seen_at) VALUES (?, ?, ?)"),
        {receiver, first, now()});
    return first;
}

void PeerDeliveryRepo::advance(const QString& receiver, qint64 lastId)
{
    // MAX makes late or repeated answers harmless: with 40 stored, an answer for 35 leaves 40 and
    // only renews seen_at.
    AsyncSQLQuery::execHere(QStringLiteral("INSERT INTO local_sync_delivery (receiver, last_id, seen_at) VALUES (?, ?, ?) "
                                           "ON CONFLICT(receiver) DO UPDATE SET last_id = MAX(last_id, excluded.last_id), "
                                           "seen_at = excluded.seen_at"),
                            {receiver, lastId, now()});
}

qint64 PeerDeliveryRepo::place(const QString& receiver, qint64 position)
{
    QSqlQuery newest = AsyncSQLQuery::execHere(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM sync"));
    const qint64 last = newest.next() ? newest.value(0).toLongLong() : 0;
    newest.finish();
    if (position > last) {
        // The old mark must go first, or mark() would find it and return it instead of working out
        // a new start.
        AsyncSQLQuery::execHere(QStringLiteral("DELETE FROM local_sync_delivery WHERE receiver = ?"), {receiver});
        return mark(receiver);
    }
    // Unlike advance(), this takes the new value without MAX, so a mark of 40 can return to 25 and
    // rows from 26 on are read again.
    AsyncSQLQuery::execHere(QStringLiteral("INSERT INTO local_sync_delivery (receiver, last_id, seen_at) VALUES (?, ?, ?) "
                                           "ON CONFLICT(receiver) DO UPDATE SET last_id = excluded.last_id, "
                                           "seen_at = excluded.seen_at"),
                            {receiver, position, now()});
    return position;
}

qint64 PeerDeliveryRepo::received(const QString& sender)
{
    QSqlQuery stored =
        AsyncSQLQuery::execHere(QStringLiteral("SELECT last_id FROM local_sync_received WHERE sender = ?"), {sender});
    // -1 keeps an unknown sender apart from one whose stored position is 0.
    return stored.next() ? stored.value(0).toLongLong() : -1;
}

void PeerDeliveryRepo::noteReceived(const QString& sender, qint64 lastId)
{
    AsyncSQLQuery::execHere(QStringLiteral("INSERT INTO local_sync_received (sender, last_id, seen_at) VALUES (?, ?, ?) "
                                           "ON CONFLICT(sender) DO UPDATE SET last_id = MAX(last_id, excluded.last_id), "
                                           "seen_at = excluded.seen_at"),
                            {sender, lastId, now()});
}

int PeerDeliveryRepo::forgetUnseen(int days)
{
    // Widening `days` before multiplying avoids int overflow, which would begin at 24856 days.
    // Positions in local_sync_received are not touched.
    QSqlQuery query = AsyncSQLQuery::execHere(QStringLiteral("DELETE FROM local_sync_delivery WHERE seen_at < ?"),
                                              {now() - qint64(days) * 86400});
    return query.numRowsAffected();
}

QList<Sync> PeerDeliveryRepo::rowsAfter(qint64 afterId, const QStringList& tables, int limit)
{
    if (tables.isEmpty())
        return {};
    QStringList marks;
    marks.fill(QStringLiteral("?"), tables.size());
    // Values are bound in the order of the placeholders: the id, one per table name, then the
    // limit.
    QVariantList values{afterId};
    for (const QString& table : tables)
        values << table;
    values << limit;
    QSqlQuery query = AsyncSQLQuery::execHere(
        QStringLiteral("SELECT * FROM sync WHERE id > ? AND name IN (%1) ORDER BY id LIMIT ?")
            .arg(marks.join(QStringLiteral(", "))),
        values);
    QList<Sync> rows;
    while (query.next()) {
        Sync row;
        row.fromQuery(query);
        rows << row;
    }
    return rows;
}
