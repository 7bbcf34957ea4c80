/*
 * Moves one register row between three shapes: the device's own DeviceRow, a list of SQL values,
 * and a JSON object. The SQL side is two parallel lists that match by position only, while the
 * JSON side matches by key, so a new field has to be added to the column list, the value list, the
 * JSON writer and the JSON reader together. The uuid is held twice, in the entity and inside the
 * row; both loading methods and the JSON reader set the two together, and the writers take the
 * entity's copy. Reading JSON is all or nothing, whereas loading from a device or a query
 * overwrites the record directly.
 */
#include "services/kkt/synckktdevice.h"

#include "devices/kkt/idevice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

namespace Kkt {

namespace {

// An empty object still gives text, a pair of braces, and never an empty string. So the "data"
// column and key always hold something that readObject() parses back to an object.
QString indented(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

QString indented(const QJsonArray& array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

// A JSON value that is an object, or a text holding one.
bool readObject(const QJsonValue& value, QJsonObject* out)
{
    // QJsonObject::value() gives undefined for an absent key, so a missing key and an explicit
    // null both count as an empty object and not as an error.
    if (value.isUndefined() || value.isNull()) {
        *out = {};
        return true;
    }
    if (value.isObject()) {
        *out = value.toObject();
        return true;
    }
    if (value.isString()) {
        // The text form is what toJson() writes. Text that does not parse gives a null document,
        // whose object() is empty, so *out is overwritten even when the result is false; the
        // caller must pass a scratch target, as fromJson() does.
        const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
        *out = document.object();
        // An empty text does not parse either, yet it is accepted as an empty object. A text such
        // as "[1]" parses but holds an array, so it is refused.
        return document.isObject() || value.toString().isEmpty();
    }
    return false;
}

// Follows the rules of readObject() with the kinds swapped: missing, null and empty text give an
// empty array, and the text "{}" is refused because it holds an object.
bool readArray(const QJsonValue& value, QJsonArray* out)
{
    if (value.isUndefined() || value.isNull()) {
        *out = {};
        return true;
    }
    if (value.isArray()) {
        *out = value.toArray();
        return true;
    }
    if (value.isString()) {
        const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
        *out = document.array();
        return document.isArray() || value.toString().isEmpty();
    }
    return false;
}

} // namespace

// The device must not be null. The row is copied first because the entity's uuid is then taken
// from that copy.
void SyncKktDevice::fromDevice(const IDevice* device)
{
    row = device->row();
    uuid = row.uuid;
}

void SyncKktDevice::fromQuery(const QSqlQuery& query)
{
    row.fromQuery(query);
    // Without this the entity would keep its previous uuid, and isValid() and both writers, which
    // look at the entity's copy, would disagree with the row just read.
    uuid = row.uuid;
}

// The order is a contract with sqlValues(): the entry at each position names the column of the
// value at the same position there. Inserting or moving a name in one list alone would shift every
// later value into the wrong column. Note that "model_name" stands for the row's deviceModel.
QStringList SyncKktDevice::columns() const
{
    return {QStringLiteral("uuid"),
            QStringLiteral("terminal_user_id"),
            QStringLiteral("legal_entity_id"),
            QStringLiteral("fiscal_user_id"),
            QStringLiteral("name"),
            QStringLiteral("type"),
            QStringLiteral("data"),
            QStringLiteral("configuration_version"),
            QStringLiteral("serial_number"),
            QStringLiteral("model_name"),
            QStringLiteral("ffd_version"),
            QStringLiteral("fn_version"),
            QStringLiteral("fn_number"),
            QStringLiteral("fn_validity_date"),
            QStringLiteral("organization_name"),
            QStringLiteral("organization_inn"),
            QStringLiteral("organization_address"),
            QStringLiteral("registration_number"),
            QStringLiteral("ofd_name"),
            QStringLiteral("taxation_types"),
            QStringLiteral("last_success_connection_at"),
            QStringLiteral("not_sent_first_doc_number"),
            QStringLiteral("not_sent_count"),
            QStringLiteral("network_error"),
            QStringLiteral("ofd_error"),
            QStringLiteral("fn_error"),
            QStringLiteral("created_at"),
            QStringLiteral("updated_at"),
            QStringLiteral("deleted_at")};
}

// Follows the order of columns(). The uuid, name and type go through bindText() because they are
// not among the texts that may be NULL. The unsent count and the created and updated times are
// passed as plain numbers, so a 0 there stays 0. A legal entity id of 0 becomes NULL here,
// although toJson() writes it as the number 0.
QVariantList SyncKktDevice::sqlValues() const
{
    return {bindText(uuid),
            bindValue(qint64(row.terminalUserId)),
            bindValue(qint64(row.legalEntityId)),
            bindValue(qint64(row.fiscalUserId)),
            bindText(row.name),
            bindText(row.type),
            indented(row.data),
            bindValue(row.configurationVersion),
            bindValue(row.serialNumber),
            bindValue(row.deviceModel),
            bindValue(row.ffdVersion),
            bindValue(row.fnVersion),
            bindValue(row.fnNumber),
            bindValue(row.fnValidityDate),
            bindValue(row.organizationName),
            bindValue(row.organizationInn),
            bindValue(row.organizationAddress),
            bindValue(row.registrationNumber),
            bindValue(row.ofdName),
            indented(row.taxationTypes),
            bindValue(row.lastSuccessConnectionAt),
            bindValue(row.notSentFirstDocNumber),
            qlonglong(row.notSentCount),
            bindValue(row.networkError),
            bindValue(row.ofdError),
            bindValue(row.fnError),
            qlonglong(row.createdAt),
            qlonglong(row.updatedAt),
            bindValue(row.deletedAt)};
}

// The "data" and "taxation_types" values are strings that contain JSON, not nested JSON, so a
// reader has to parse them a second time, which readObject() and readArray() do. Values passed
// without jsonValue() are never turned into null.
QJsonObject SyncKktDevice::toJson() const
{
    return {
        {QStringLiteral("uuid"), uuid},
        {QStringLiteral("terminal_user_id"), jsonValue(qint64(row.terminalUserId))},
        {QStringLiteral("legal_entity_id"), row.legalEntityId},
        {QStringLiteral("fiscal_user_id"), jsonValue(qint64(row.fiscalUserId))},
        {QStringLiteral("name"), row.name},
        {QStringLiteral("type"), row.type},
        {QStringLiteral("data"), indented(row.data)},
        {QStringLiteral("configuration_version"), jsonValue(row.configurationVersion)},
        {QStringLiteral("serial_number"), jsonValue(row.serialNumber)},
        {QStringLiteral("model_name"), jsonValue(row.deviceModel)},
        {QStringLiteral("ffd_version"), jsonValue(row.ffdVersion)},
        {QStringLiteral("fn_version"), jsonValue(row.fnVersion)},
        {QStringLiteral("fn_number"), jsonValue(row.fnNumber)},
        {QStringLiteral("fn_validity_date"), jsonValue(row.fnValidityDate)},
        {QStringLiteral("organization_name"), jsonValue(row.organizationName)},
        {QStringLiteral("organization_inn"), jsonValue(row.organizationInn)},
        {QStringLiteral("organization_address"), jsonValue(row.organizationAddress)},
        {QStringLiteral("registration_number"), jsonValue(row.registrationNumber)},
        {QStringLiteral("ofd_name"), jsonValue(row.ofdName)},
        {QStringLiteral("taxation_types"), indented(row.taxationTypes)},
        {QStringLiteral("last_success_connection_at"), jsonValue(row.lastSuccessConnectionAt)},
        {QStringLiteral("not_sent_first_doc_number"), jsonValue(row.notSentFirstDocNumber)},
        {QStringLiteral("not_sent_count"), row.notSentCount},
        {QStringLiteral("network_error"), jsonValue(row.networkError)},
        {QStringLiteral("ofd_error"), jsonValue(row.ofdError)},
        {QStringLiteral("fn_error"), jsonValue(row.fnError)},
        {QStringLiteral("created_at"), row.createdAt},
        {QStringLiteral("updated_at"), row.updatedAt},
        {QStringLiteral("deleted_at"), jsonValue(row.deletedAt)},
    };
}

bool SyncKktDevice::fromJson(const QJsonObject& json)
{
    bool ok = true;
    // Everything is read into this scratch row, so a bad value late in the list, say in
    // "deleted_at", cannot leave the record half replaced.
    DeviceRow read;
    const QString readUuid = jsonText(json, QStringLiteral("uuid"), &ok);
    read.uuid = readUuid;
    read.terminalUserId = int(jsonInteger(json, QStringLiteral("terminal_user_id"), &ok));
    read.legalEntityId = int(jsonInteger(json, QStringLiteral("legal_entity_id"), &ok));
    read.fiscalUserId = int(jsonInteger(json, QStringLiteral("fiscal_user_id"), &ok));
    read.name = jsonText(json, QStringLiteral("name"), &ok);
    read.type = jsonText(json, QStringLiteral("type"), &ok);
    // The trailing "&& ok" keeps an earlier failure: if "name" was of the wrong kind and "data" is
    // fine, the result is still false. Assigning the result of readObject() alone would erase that
    // failure.
    ok = readObject(json.value(QStringLiteral("data")), &read.data) && ok;
    read.configurationVersion = jsonText(json, QStringLiteral("configuration_version"), &ok);
    read.serialNumber = jsonText(json, QStringLiteral("serial_number"), &ok);
    read.deviceModel = jsonText(json, QStringLiteral("model_name"), &ok);
    read.ffdVersion = jsonText(json, QStringLiteral("ffd_version"), &ok);
    read.fnVersion = jsonText(json, QStringLiteral("fn_version"), &ok);
    read.fnNumber = jsonText(json, QStringLiteral("fn_number"), &ok);
    read.fnValidityDate = jsonInteger(json, QStringLiteral("fn_validity_date"), &ok);
    read.organizationName = jsonText(json, QStringLiteral("organization_name"), &ok);
    read.organizationInn = jsonText(json, QStringLiteral("organization_inn"), &ok);
    read.organizationAddress = jsonText(json, QStringLiteral("organization_address"), &ok);
    read.registrationNumber = jsonText(json, QStringLiteral("registration_number"), &ok);
    read.ofdName = jsonText(json, QStringLiteral("ofd_name"), &ok);
    ok = readArray(json.value(QStringLiteral("taxation_types")), &read.taxationTypes) && ok;
    read.lastSuccessConnectionAt = jsonInteger(json, QStringLiteral("last_success_connection_at"), &ok);
    read.notSentFirstDocNumber = jsonInteger(json, QStringLiteral("not_sent_first_doc_number"), &ok);
    read.notSentCount = jsonInteger(json, QStringLiteral("not_sent_count"), &ok);
    read.networkError = jsonText(json, QStringLiteral("network_error"), &ok);
    read.ofdError = jsonText(json, QStringLiteral("ofd_error"), &ok);
    read.fnError = jsonText(json, QStringLiteral("fn_error"), &ok);
    read.createdAt = jsonInteger(json, QStringLiteral("created_at"), &ok);
    read.updatedAt = jsonInteger(json, QStringLiteral("updated_at"), &ok);
    read.deletedAt = jsonInteger(json, QStringLiteral("deleted_at"), &ok);
    // One test covers all the reads above, which is why each of them shares the same flag. Success
    // means that the kinds fit; whether the uuid is empty is a separate question that isValid()
    // answers.
    if (!ok)
        return false;
    row = read;
    uuid = readUuid;
    return true;
}

} // namespace Kkt
