#include "services/syncdb/shared/heldchanges.h"

#include "api/asyncsqlquery.h"
#include "entities/gadgetcodec.h"
#include "utils/logmessage.h"

#include <QHash>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSqlQuery>

#include <atomic>

const QString HeldChanges::Table = QStringLiteral("local_sync_held_change");

namespace {

// The keys of the kept change sets ("table\0uuid"), read once from the store:
// most rows have none, and are not looked up. Each key has the turn of its
// last keep(): a key taken goes once the transaction that took it has
// committed (forget), unless the change set was kept again since.
QMutex heldKeysMutex;
QHash<QString, quint64> heldKeys;
quint64 heldTurn = 0;
bool heldKeysRead = false;
// How many change sets are kept at most.
std::atomic<int> mostHeldChanges{10000};

QString heldKey(const QString& table, const QString& uuid)
{
    return table + QChar(0) + uuid;
}

// Under heldKeysMutex.
void readHeldKeys()
{
    if (heldKeysRead)
        return;
    QSqlQuery query = AsyncSQLQuery::execHere(QStringLiteral("SELECT name, uuid FROM local_sync_held_change"));
    while (query.next())
        heldKeys.insert(heldKey(query.value(0).toString(), query.value(1).toString()), ++heldTurn);
    heldKeysRead = true;
}

} // namespace

QStringList HeldChanges::identityColumns(const QString& table)
{
    // What the row belongs to, and what tells it from a row of another kind.
    static const QHash<QString, QStringList> identities{
        {QStringLiteral("client"), {QStringLiteral("is_active"), QStringLiteral("is_male")}},
        {QStringLiteral("keg"), {QStringLiteral("nomenclature_id")}},
        {QStringLiteral("keg_action"), {QStringLiteral("keg_uuid"), QStringLiteral("type")}},
        {QStringLiteral("order"), {QStringLiteral("shift_uuid")}},
        {QStringLiteral("receipt"), {QStringLiteral("shift_uuid"), QStringLiteral("order_uuid")}},
        {QStringLiteral("receipt_item"), {QStringLiteral("receipt_uuid")}},
        {QStringLiteral("receipt_item_status_at"), {QStringLiteral("receipt_item_uuid")}},
        {QStringLiteral("receipt_item_recipe_change"), {QStringLiteral("receipt_item_uuid")}},
        {QStringLiteral("receipt_payment"), {QStringLiteral("receipt_uuid"), QStringLiteral("payment_type_id")}},
        {QStringLiteral("shift"), {QStringLiteral("type"), QStringLiteral("number")}},
        {QStringLiteral("shift_transaction"), {QStringLiteral("shift_uuid"), QStringLiteral("type")}},
    };
    return identities.value(table);
}

QStringList HeldChanges::requiredColumns(const QString& table)
{
    // The store's own NOT NULL columns without a default, read once a table.
    static QMutex mutex;
    static QHash<QString, QStringList> notNull;
    QStringList columns;
    {
        QMutexLocker lock(&mutex);
        const auto known = notNull.constFind(table);
        if (known != notNull.constEnd()) {
            columns = known.value();
        } else {
            QSqlQuery query = AsyncSQLQuery::execHere(
                QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE \"notnull\" = 1 AND dflt_value IS NULL "
                               "AND name NOT IN ('id', 'uuid') ORDER BY cid"),
                {table});
            while (query.next())
                columns << query.value(0).toString();
            notNull.insert(table, columns);
        }
    }
    for (const QString& column : identityColumns(table)) {
        if (!columns.contains(column))
            columns << column;
    }
    return columns;
}

bool HeldChanges::makesRow(const QString& table, const QJsonObject& row)
{
    for (const QString& column : requiredColumns(table)) {
        const QJsonValue value = row.value(column);
        if (value.isUndefined() || value.isNull() || (value.isString() && value.toString().isEmpty()))
            return false;
    }
    return true;
}

std::optional<QJsonObject> HeldChanges::take(const QString& table, const QString& uuid, quint64* turn)
{
    const QString key = heldKey(table, uuid);
    quint64 keptTurn = 0;
    {
        QMutexLocker lock(&heldKeysMutex);
        readHeldKeys();
        const auto found = heldKeys.constFind(key);
        if (found == heldKeys.constEnd())
            return std::nullopt;
        keptTurn = found.value();
    }
    QSqlQuery query = AsyncSQLQuery::execHere(
        QStringLiteral("SELECT body FROM local_sync_held_change WHERE name = ? AND uuid = ?"), {table, uuid});
    std::optional<QJsonObject> held;
    if (query.next())
        held = QJsonDocument::fromJson(query.value(0).toByteArray()).object();
    query.finish();
    if (!held) {
        // Left by a transaction undone after it kept the change set (writers
        // take turns: no other keeps one meanwhile).
        forget(table, uuid, keptTurn);
        return std::nullopt;
    }
    AsyncSQLQuery::execHere(QStringLiteral("DELETE FROM local_sync_held_change WHERE name = ? AND uuid = ?"),
                            {table, uuid});
    // The key stays in the set until the transaction has committed (the
    // caller's forget): it may yet be undone, and a key missing would lose
    // the change.
    if (turn)
        *turn = keptTurn;
    return held;
}

void HeldChanges::forget(const QString& table, const QString& uuid, quint64 turn)
{
    QMutexLocker lock(&heldKeysMutex);
    const auto found = heldKeys.find(heldKey(table, uuid));
    if (found != heldKeys.end() && found.value() == turn)
        heldKeys.erase(found);
}

int HeldChanges::keysInMemory()
{
    QMutexLocker lock(&heldKeysMutex);
    return int(heldKeys.size());
}

int HeldChanges::mostHeld()
{
    return mostHeldChanges;
}

void HeldChanges::setMostHeld(int count)
{
    mostHeldChanges = count;
}

bool HeldChanges::keep(const QString& table, const QString& uuid, const QJsonObject& row)
{
    QJsonObject body = row;
    if (const std::optional<QJsonObject> earlier = take(table, uuid)) {
        body = merged(*earlier, row);
    } else {
        QSqlQuery count = AsyncSQLQuery::execHere(QStringLiteral("SELECT COUNT(*) FROM local_sync_held_change"));
        if (count.next() && count.value(0).toLongLong() >= mostHeldChanges) {
            VL_LOG_WARNING("[SYNCDB] op=hold_change status=refused table=", table, " uuid=", uuid,
                           " msg=too many change sets wait for their rows");
            return false;
        }
    }
    {
        QMutexLocker lock(&heldKeysMutex);
        readHeldKeys();
        heldKeys.insert(heldKey(table, uuid), ++heldTurn);
    }
    AsyncSQLQuery::execHere(
        QStringLiteral("INSERT OR REPLACE INTO local_sync_held_change (name, uuid, body) VALUES (?, ?, ?)"),
        {table, uuid, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))});
    VL_LOG_DEBUG("[SYNCDB] op=hold_change table=", table, " uuid=", uuid, " fields=", body.size());
    return true;
}

qint64 HeldChanges::updatedAt(const QJsonObject& row)
{
    QVariant value;
    GadgetCodec::convertJson(row.value(QLatin1String("updated_at")), GadgetCodec::Kind::LongLong, &value);
    return value.toLongLong();
}

QJsonObject HeldChanges::merged(const QJsonObject& earlier, const QJsonObject& later)
{
    const bool laterWins = updatedAt(later) >= updatedAt(earlier);
    QJsonObject result = laterWins ? earlier : later;
    const QJsonObject& over = laterWins ? later : earlier;
    for (auto it = over.constBegin(); it != over.constEnd(); ++it)
        result.insert(it.key(), it.value());
    return result;
}
