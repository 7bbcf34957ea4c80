#include "services/syncdb/peerdeliveryrepo.h"

#include "api/asyncsqlquery.h"

#include <QSqlQuery>
#include <QStringList>

const QString PeerDeliveryRepo::Table = QStringLiteral("local_sync_delivery");

qint64 PeerDeliveryRepo::mark(const QString& receiver)
{
    QSqlQuery stored =
        AsyncSQLQuery::execHere(QStringLiteral("SELECT last_id FROM local_sync_delivery WHERE receiver = ?"), {receiver});
    if (stored.next())
        return stored.value(0).toLongLong();
    // Each read ends before the write: an open read would keep a snapshot that
    // cannot become a write once another connection has written.
    stored.finish();
    QSqlQuery start = AsyncSQLQuery::execHere(QStringLiteral(
        "SELECT COALESCE((SELECT MIN(id) FROM sync WHERE is_sync = 0) - 1, (SELECT MAX(id) FROM sync), 0)"));
    const qint64 first = start.next() ? start.value(0).toLongLong() : 0;
    start.finish();
    AsyncSQLQuery::execHere(
        QStringLiteral("INSERT OR IGNORE INTO local_sync_delivery (receiver, last_id) VALUES (?, ?)"), {receiver, first});
    return first;
}

void PeerDeliveryRepo::advance(const QString& receiver, qint64 lastId)
{
    AsyncSQLQuery::execHere(QStringLiteral("INSERT INTO local_sync_delivery (receiver, last_id) VALUES (?, ?) "
                                           "ON CONFLICT(receiver) DO UPDATE SET last_id = MAX(last_id, excluded.last_id)"),
                            {receiver, lastId});
}

QList<Sync> PeerDeliveryRepo::rowsAfter(qint64 afterId, const QStringList& tables, int limit)
{
    if (tables.isEmpty())
        return {};
    QStringList marks;
    marks.fill(QStringLiteral("?"), tables.size());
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
