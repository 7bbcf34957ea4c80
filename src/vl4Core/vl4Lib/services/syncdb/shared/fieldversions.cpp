/*
 * Keeps one SQLite table of per-field notes beside the record tables, so that a merge can tell how
 * old each field of a row is. Triggers on the tracked tables replace notes that no longer match
 * the stored time with a base, just before the next write; a writer then calls note() for what it
 * wrote, and read() hands the notes back as one RowVersions. Fields of this terminal wait in
 * unsettled() until settle() marks them. The table is the shared state, apart from the time of the
 * last pruning, which is kept in memory.
 */
#include "services/syncdb/shared/fieldversions.h"

#include "api/asyncsqlquery.h"
#include "utils/dbconnectionmanager.h"
#include "utils/sqlitestatement.h"
#include "utils/logmessage.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

#include <atomic>

const QString FieldVersions::Table = QStringLiteral("local_sync_field_version");

namespace {

// A stored value: the JSON text of a one-element array (any JSON value, null included).
QString valueText(const QJsonValue& value)
{
    // A JSON document needs an array or object at its top, hence the wrapping: 5 becomes "[5]" and
    // null becomes "[null]", which stays distinct from an SQL NULL in the column.
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

QJsonValue valueOf(const QVariant& text)
{
    // An SQL NULL reads as JSON null, the same as a noted "[null]". Text that does not parse gives
    // an undefined value, because at(0) of an empty array is undefined.
    if (text.isNull())
        return QJsonValue();
    return QJsonDocument::fromJson(text.toString().toUtf8()).array().at(0);
}

// The statement of a table's trigger. Before a row is written, unless its
// notes are of its stored time (the last writer noted them): the notes are
// replaced by the base, the stored time (every field as old as the row), but
// for this terminal's own fields that the cloud has not shown yet.
QString baseTrigger(const QString& table, bool onInsert)
{
    // dropSchema() spells these names out again, so both must change together.
    const QString name = QStringLiteral("local_sync_base_%1_%2").arg(table, onInsert ? QStringLiteral("insert")
                                                                                   : QStringLiteral("update"));
    // `row`: the stored row's uuid and updated_at, as the trigger sees them.
    const auto body = [&table](const QString& uuid, const QString& time) {
        // The delete must come first: it clears the old '' note, whose key the plain insert would
        // otherwise hit. The inserted base takes the column defaults, an empty origin and settled
        // 0, just like a waiting own field, which is why the queries for those exclude '' and '@'
        // by name.
        return QStringLiteral("DELETE FROM local_sync_field_version WHERE name = '%1' AND uuid = %2 "
                              "AND NOT (origin = '' AND settled = 0 AND field NOT IN ('', '@')); "
                              "INSERT INTO local_sync_field_version (name, uuid, field, version, noted_at) "
                              "VALUES ('%1', %2, '', %3, CAST(strftime('%s', 'now') AS INTEGER)); ")
            .arg(table, uuid, time);
    };
    // True when no '@' note carries the stored time. With '@' at 100 and the row at 100 the notes
    // stand; if a writer that notes nothing moves the row to 130, the next write finds 130 without
    // a match and the base becomes 130.
    const auto current = [&table](const QString& uuid, const QString& time) {
        return QStringLiteral("NOT EXISTS (SELECT 1 FROM local_sync_field_version WHERE name = '%1' AND uuid = %2 "
                              "AND field = '@' AND version = %3)")
            .arg(table, uuid, time);
    };
    // For a uuid not stored yet the subquery is NULL and the trigger stays quiet, so a new row
    // gets its base from the caller of note(). The backticks are needed because "order" is an SQL
    // keyword.
    if (onInsert) {
        // An insert that replaces a stored row: the stored row is read.
        const QString stored = QStringLiteral("(SELECT updated_at FROM `%1` WHERE uuid = new.uuid)").arg(table);
        return QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 BEFORE INSERT ON `%2` WHEN %3 IS NOT NULL AND %4 "
                              "BEGIN %5END")
            .arg(name, table, stored, current(QStringLiteral("new.uuid"), stored),
                 body(QStringLiteral("new.uuid"), stored));
    }
    // Without the NULL checks a row lacking a time would pass the NOT EXISTS test, and the insert
    // into the NOT NULL version column would then fail the write itself.
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 BEFORE UPDATE ON `%2` "
                          "WHEN old.updated_at IS NOT NULL AND old.uuid IS NOT NULL AND %3 BEGIN %4END")
        .arg(name, table, current(QStringLiteral("old.uuid"), QStringLiteral("old.updated_at")),
             body(QStringLiteral("old.uuid"), QStringLiteral("old.updated_at")));
}

} // namespace

const QStringList& FieldVersions::trackedTables()
{
    // Each table here gets both triggers, so it must have the columns uuid and updated_at. Shifts
    // and shift transactions are absent: they are not merged field by field.
    static const QStringList tables{
        QStringLiteral("client"),
        QStringLiteral("keg"),
        QStringLiteral("keg_action"),
        QStringLiteral("order"),
        QStringLiteral("receipt"),
        QStringLiteral("receipt_item"),
        QStringLiteral("receipt_item_recipe_change"),
        QStringLiteral("receipt_item_status_at"),
        QStringLiteral("receipt_payment"),
    };
    return tables;
}

bool FieldVersions::tracked(const QString& table)
{
    return trackedTables().contains(table);
}

QStringList FieldVersions::schema()
{
    // The condition of the partial index repeats the one in unsettled(); SQLite can use such an
    // index only when the query's condition implies it. IF NOT EXISTS leaves an existing trigger
    // as it is, so changed trigger text takes effect only after a drop.
    QStringList statements{
        QStringLiteral("CREATE TABLE IF NOT EXISTS local_sync_field_version (name TEXT NOT NULL, uuid TEXT NOT NULL, "
                       "field TEXT NOT NULL, version INTEGER NOT NULL, origin TEXT NOT NULL DEFAULT '', value TEXT, "
                       "outbox TEXT, settled INTEGER NOT NULL DEFAULT 0, noted_at INTEGER NOT NULL DEFAULT 0, "
                       "PRIMARY KEY (name, uuid, field))"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS local_sync_field_version_unsettled ON local_sync_field_version "
                       "(name, uuid) WHERE origin = '' AND settled = 0 AND field NOT IN ('', '@')"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS local_sync_field_version_noted ON local_sync_field_version (noted_at)"),
    };
    for (const QString& table : trackedTables()) {
        statements << baseTrigger(table, true) << baseTrigger(table, false);
    }
    return statements;
}

QStringList FieldVersions::dropSchema()
{
    QStringList statements;
    // The triggers go before the table they write to; one left behind would make writes to its
    // record table fail. The indexes go with the table.
    for (const QString& table : trackedTables()) {
        statements << QStringLiteral("DROP TRIGGER IF EXISTS local_sync_base_%1_insert").arg(table)
                   << QStringLiteral("DROP TRIGGER IF EXISTS local_sync_base_%1_update").arg(table);
    }
    statements << QStringLiteral("DROP TABLE IF EXISTS local_sync_field_version");
    return statements;
}

RowVersions FieldVersions::read(const QString& table, const QString& uuid)
{
    // Read on every row received and every own change: the statement is kept
    // prepared, and its values are read straight from SQLite where it can.
    static const QString Sql = QStringLiteral("SELECT field, version, origin, value, outbox, settled "
                                              "FROM local_sync_field_version WHERE name = ? AND uuid = ?");
    RowVersions versions;
    // Both ways of reading feed this one function, which sorts a note into base, row time or field
    // by its name. A row without notes leaves the result as constructed.
    const auto take = [&versions](const QString& field, qint64 version, const QString& origin, const QVariant& value,
                                  const QString& outbox, bool settled) {
        if (field.isEmpty())
            versions.base = version;
        else if (field == QLatin1String("@"))
            versions.rowTime = version;
        else
            versions.fields.insert(field, FieldVersion{version, origin, valueOf(value), outbox, settled});
    };
    const bool direct = AsyncSQLQuery::readReused(Sql, {table, uuid}, [&take](SqliteStatement& rows) {
        while (rows.next()) {
            take(rows.textAt(0), rows.int64At(1), rows.textAt(2),
                 rows.isNull(3) ? QVariant() : QVariant(rows.textAt(3)), rows.textAt(4), rows.int64At(5) != 0);
        }
    });
    if (direct)
        return versions;
    QSqlQuery query = AsyncSQLQuery::execReused(Sql, {table, uuid});
    while (query.next()) {
        take(query.value(0).toString(), query.value(1).toLongLong(), query.value(2).toString(), query.value(3),
             query.value(4).toString(), query.value(5).toInt() != 0);
    }
    // Releases the reused statement, so that it holds no read open on the store.
    query.finish();
    return versions;
}

// Call this after the row itself is written. Noted earlier, '@' would differ from the time still
// stored, and the trigger of the row's write would delete it along with the settled fields.
void FieldVersions::note(const QString& table, const QString& uuid, qint64 rowTime,
                         const QHash<QString, FieldVersion>& fields, std::optional<qint64> base)
{
    // One statement for the row's notes (its time, its base, its fields).
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QVariant none(QMetaType(QMetaType::QString));
    const QString empty = QStringLiteral(""); // bound as a text, never as NULL
    QVariantList values{table, uuid, QStringLiteral("@"), rowTime, empty, none, none, 1, now};
    // Without a base the one in the store stays, since the statement replaces just the notes it
    // names.
    if (base)
        values << table << uuid << empty << *base << empty << none << none << 1 << now;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        const FieldVersion& version = it.value();
        // An empty origin means this terminal. Another device's field is stored as settled
        // whatever its flag says, and without an outbox row, so unsettled() does not return it.
        const bool own = version.origin.isEmpty();
        values << table << uuid << it.key() << version.version << (own ? empty : version.origin)
               << QVariant(valueText(version.value))
               << (own && !version.outbox.isEmpty() ? QVariant(version.outbox) : none)
               << (version.settled || !own ? 1 : 0) << now;
    }
    QStringList rows;
    // Nine values make one note: two fields with a base give 36 values and four groups, counting
    // '@'.
    rows.fill(QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?)"), values.size() / 9);
    AsyncSQLQuery::execReusedOn(DbConnectionManager::instance()->database(),
                                QStringLiteral("INSERT OR REPLACE INTO local_sync_field_version "
                                               "(name, uuid, field, version, origin, value, outbox, settled, noted_at) "
                                               "VALUES ")
                                    + rows.join(QStringLiteral(", ")),
                                values);
}

QList<FieldVersions::Unsettled> FieldVersions::unsettled()
{
    QSqlQuery query = AsyncSQLQuery::execHere(
        QStringLiteral("SELECT name, uuid, field, version, value, outbox FROM local_sync_field_version "
                       "WHERE origin = '' AND settled = 0 AND field NOT IN ('', '@') ORDER BY name, uuid"));
    QList<Unsettled> result;
    while (query.next()) {
        result << Unsettled{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                            FieldVersion{query.value(3).toLongLong(), QString(), valueOf(query.value(4)),
                                         query.value(5).toString(), false}};
    }
    return result;
}

void FieldVersions::settle(const QString& table, const QString& uuid, const QString& field)
{
    // The version and value stay for later merges, but the note loses its protection from the
    // triggers' delete.
    AsyncSQLQuery::execHere(
        QStringLiteral("UPDATE local_sync_field_version SET settled = 1 WHERE name = ? AND uuid = ? AND field = ?"),
        {table, uuid, field});
}

int FieldVersions::prune(qint64 before, int mostRows)
{
    // A row goes whole (its base with its fields): a row with some of its
    // notes would take its other fields for older than they are.
    QSqlQuery aged = AsyncSQLQuery::execHere(
        QStringLiteral("DELETE FROM local_sync_field_version WHERE (name, uuid) IN (SELECT name, uuid FROM "
                       "local_sync_field_version GROUP BY name, uuid HAVING MAX(noted_at) < ?)"),
        {before});
    int removed = aged.numRowsAffected();
    // SQLite takes OFFSET only after a LIMIT, and -1 means no limit. The newest mostRows rows are
    // skipped and the rest deleted; the result counts notes, not rows.
    QSqlQuery crowded = AsyncSQLQuery::execHere(
        QStringLiteral("DELETE FROM local_sync_field_version WHERE (name, uuid) IN (SELECT name, uuid FROM "
                       "local_sync_field_version GROUP BY name, uuid ORDER BY MAX(noted_at) DESC LIMIT -1 OFFSET ?)"),
        {mostRows});
    removed += crowded.numRowsAffected();
    return removed;
}

void FieldVersions::pruneNowAndThen()
{
    constexpr qint64 Every = 600;
    static std::atomic<qint64> last{0};
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    qint64 previous = last.load();
    // Of several threads arriving together, the exchange lets one through. The time is set before
    // pruning, so a prune that throws is not tried again for 600 seconds.
    if (now - previous < Every || !last.compare_exchange_strong(previous, now))
        return;
    const int removed = prune(now - qint64(MaxAgeDays) * 86400);
    if (removed > 0)
        VL_LOG_DEBUG("[SYNCDB] op=prune_versions removed=", removed);
}
