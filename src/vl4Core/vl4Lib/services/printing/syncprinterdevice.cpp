/*
 * Converts a printer record between its four forms: a live device, a database row, SQL bind values
 * and JSON for exchange. The data object is held parsed in memory, but goes out to both SQL and
 * JSON as indented JSON text. Reading a row is lenient, with missing or unreadable values becoming
 * empty or zero, while fromJson() checks its input and refuses a bad record as a whole.
 */
#include "services/printing/syncprinterdevice.h"

#include "devices/printing/printers/iprinterdevice.h"

#include <QJsonDocument>
#include <QSqlQuery>
#include <QSqlRecord>

namespace Printing {

namespace {

QString indented(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

QVariant column(const QSqlQuery& query, const char* name)
{
    // A column the query did not select gives an invalid QVariant, which converts to an empty
    // string or 0.
    const int at = query.record().indexOf(QLatin1String(name));
    return at < 0 ? QVariant() : query.value(at);
}

} // namespace

void SyncPrinterDevice::fromDevice(const IPrinterDevice* device)
{
    uuid = device->uuid;
    terminal_user_id = device->terminal_user_id;
    type = device->type;
    name = device->name;
    data = device->data;
    created_at = device->created_at;
    updated_at = device->updated_at;
    deleted_at = device->deleted_at;
}

void SyncPrinterDevice::fromQuery(const QSqlQuery& query)
{
    uuid = column(query, "uuid").toString();
    type = column(query, "type").toString();
    name = column(query, "name").toString();
    terminal_user_id = column(query, "terminal_user_id").toInt();
    // Text that does not parse as a JSON object leaves data empty, without an error.
    data = QJsonDocument::fromJson(column(query, "data").toByteArray()).object();
    created_at = column(query, "created_at").toLongLong();
    updated_at = column(query, "updated_at").toLongLong();
    deleted_at = column(query, "deleted_at").toLongLong();
}

QStringList SyncPrinterDevice::columns() const
{
    return {QStringLiteral("uuid"),       QStringLiteral("terminal_user_id"), QStringLiteral("type"),
            QStringLiteral("name"),       QStringLiteral("data"),             QStringLiteral("created_at"),
            QStringLiteral("updated_at"), QStringLiteral("deleted_at")};
}

QVariantList SyncPrinterDevice::sqlValues() const
{
    // The values are matched to columns() by position, so a field added or moved in one list must
    // be changed the same way in the other.
    return {bindText(uuid),      bindValue(qint64(terminal_user_id)), bindText(type),
            bindText(name),      indented(data),                      qlonglong(created_at),
            qlonglong(updated_at), bindValue(deleted_at)};
}

QJsonObject SyncPrinterDevice::toJson() const
{
    return {{QStringLiteral("uuid"), uuid},
            {QStringLiteral("terminal_user_id"), jsonValue(qint64(terminal_user_id))},
            {QStringLiteral("type"), type},
            {QStringLiteral("name"), name},
            {QStringLiteral("data"), indented(data)},
            {QStringLiteral("created_at"), jsonValue(created_at)},
            {QStringLiteral("updated_at"), jsonValue(updated_at)},
            {QStringLiteral("deleted_at"), jsonValue(deleted_at)}};
}

bool SyncPrinterDevice::fromJson(const QJsonObject& json)
{
    // One flag is shared by all the reads below and checked once at the end. Until then everything
    // goes into locals, so a refused record leaves this object as it was.
    bool ok = true;
    const QString readUuid = jsonText(json, QStringLiteral("uuid"), &ok);
    const QString readType = jsonText(json, QStringLiteral("type"), &ok);
    const QString readName = jsonText(json, QStringLiteral("name"), &ok);
    const int owner = int(jsonInteger(json, QStringLiteral("terminal_user_id"), &ok));
    QJsonObject readData;
    const QJsonValue dataValue = json.value(QStringLiteral("data"));
    if (dataValue.isObject()) {
        readData = dataValue.toObject();
    } else if (dataValue.isString()) {
        const QJsonDocument document = QJsonDocument::fromJson(dataValue.toString().toUtf8());
        // An empty string counts as no data, whereas text such as "[1]" or broken JSON refuses the
        // record.
        if (!document.isObject() && !dataValue.toString().isEmpty())
            ok = false;
        readData = document.object();
    } else if (!dataValue.isUndefined() && !dataValue.isNull()) {
        // Absent or null data is accepted and gives an empty object; a number, boolean or array is
        // refused.
        ok = false;
    }
    const qint64 created = jsonInteger(json, QStringLiteral("created_at"), &ok);
    const qint64 updated = jsonInteger(json, QStringLiteral("updated_at"), &ok);
    const qint64 deleted = jsonInteger(json, QStringLiteral("deleted_at"), &ok);
    if (!ok)
        return false;
    uuid = readUuid;
    type = readType;
    name = readName;
    terminal_user_id = owner;
    data = readData;
    created_at = created;
    updated_at = updated;
    deleted_at = deleted;
    return true;
}

} // namespace Printing
