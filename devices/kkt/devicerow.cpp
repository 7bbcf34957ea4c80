/*
 * Maps a "kkt" row to a DeviceRow by column name and merges fresh register readings into an
 * existing row. The small helpers turn a missing column or NULL into an empty value, so a query
 * may select just some of the columns. Neither method reports an error.
 */
#include "devices/kkt/devicerow.h"

#include <QJsonDocument>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace Kkt {

namespace {

// The query must already stand on a record, since nothing here moves it. An absent name gives -1
// from indexOf() and so an invalid QVariant, which the callers convert to empty text or 0.
QVariant column(const QSqlQuery& query, const char* name)
{
    const int at = query.record().indexOf(QLatin1String(name));
    return at < 0 ? QVariant() : query.value(at);
}

QString text(const QSqlQuery& query, const char* name)
{
    return column(query, name).toString();
}

qint64 number(const QSqlQuery& query, const char* name)
{
    return column(query, name).toLongLong();
}

// Text that is not valid JSON gives a null document, whose object() and array() are empty. The
// same happens when the kind differs: "[1,2]" read through object() is an empty object.
QJsonDocument json(const QSqlQuery& query, const char* name)
{
    return QJsonDocument::fromJson(column(query, name).toByteArray());
}

} // namespace

void DeviceRow::fromQuery(const QSqlQuery& query)
{
    uuid = text(query, "uuid");
    terminalUserId = int(number(query, "terminal_user_id"));
    legalEntityId = int(number(query, "legal_entity_id"));
    fiscalUserId = int(number(query, "fiscal_user_id"));
    name = text(query, "name");
    type = text(query, "type");
    data = json(query, "data").object();
    configurationVersion = text(query, "configuration_version");
    serialNumber = text(query, "serial_number");
    // The column is named model_name, unlike the field.
    deviceModel = text(query, "model_name");
    ffdVersion = text(query, "ffd_version");
    fnVersion = text(query, "fn_version");
    fnNumber = text(query, "fn_number");
    fnValidityDate = number(query, "fn_validity_date");
    organizationName = text(query, "organization_name");
    organizationInn = text(query, "organization_inn");
    organizationAddress = text(query, "organization_address");
    registrationNumber = text(query, "registration_number");
    ofdName = text(query, "ofd_name");
    taxationTypes = json(query, "taxation_types").array();
    lastSuccessConnectionAt = number(query, "last_success_connection_at");
    notSentFirstDocNumber = number(query, "not_sent_first_doc_number");
    notSentCount = number(query, "not_sent_count");
    networkError = text(query, "network_error");
    ofdError = text(query, "ofd_error");
    fnError = text(query, "fn_error");
    createdAt = number(query, "created_at");
    updatedAt = number(query, "updated_at");
    deletedAt = number(query, "deleted_at");
}

// Fields are copied even when empty, so an empty networkError in `read` clears the old error, and
// a value that was not read wipes the stored one. createdAt, updatedAt and deletedAt are left
// alone, while lastSuccessConnectionAt is taken.
void DeviceRow::takeRegisterInfo(const DeviceRow& read)
{
    configurationVersion = read.configurationVersion;
    serialNumber = read.serialNumber;
    deviceModel = read.deviceModel;
    ffdVersion = read.ffdVersion;
    fnVersion = read.fnVersion;
    fnNumber = read.fnNumber;
    fnValidityDate = read.fnValidityDate;
    organizationName = read.organizationName;
    organizationInn = read.organizationInn;
    organizationAddress = read.organizationAddress;
    registrationNumber = read.registrationNumber;
    ofdName = read.ofdName;
    taxationTypes = read.taxationTypes;
    lastSuccessConnectionAt = read.lastSuccessConnectionAt;
    notSentFirstDocNumber = read.notSentFirstDocNumber;
    notSentCount = read.notSentCount;
    networkError = read.networkError;
    ofdError = read.ofdError;
    fnError = read.fnError;
}

} // namespace Kkt
