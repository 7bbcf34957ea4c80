/*
 * Copies three kinds of service answer out of JSON into DeviceInfo and DeviceRow. Each reader
 * assigns its fields unconditionally, so an answer that lacks a key replaces the earlier value
 * with an empty one instead of keeping it. No reader reports a failure to its caller. Both
 * date-times read here go through librarySeconds.
 */
#include "devices/kkt/jsonserviceanswers.h"

#include "devices/kkt/deviceinfo.h"
#include "devices/kkt/devicerow.h"

#include <QDateTime>
#include <QJsonArray>

namespace Kkt {

qint64 librarySeconds(const QJsonValue& value)
{
    // A value that is not a string turns into an empty text, which does not parse and so ends as
    // 0. A text with an offset is converted by it, one without is taken as local time:
    // "1970-01-01T00:01:00Z" gives 60.
    const QDateTime at = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return at.isValid() ? at.toSecsSinceEpoch() : 0;
}

void readFnInfo(const QJsonObject& fn, DeviceInfo& info, DeviceRow& row)
{
    // The flags sit one level deeper than the other keys. Without this object every warning below
    // reads as false, the same as a storage that reports no trouble.
    const QJsonObject warnings = fn.value(QStringLiteral("warnings")).toObject();
    row.fnNumber = fn.value(QStringLiteral("serial")).toString();
    info.fnModel = fn.value(QStringLiteral("execution")).toString();
    info.fnContainsKeysUpdaterServerUri = fn.value(QStringLiteral("containsKeysUpdaterServerUri")).toBool();
    info.fnLivePhase = fn.value(QStringLiteral("livePhase")).toString();
    info.fnNumberOfRegistrations = fn.value(QStringLiteral("numberOfRegistrations")).toInt();
    info.fnRegistrationsRemaining = fn.value(QStringLiteral("registrationsRemaining")).toInt();
    row.fnValidityDate = librarySeconds(fn.value(QStringLiteral("validityDate")));
    row.fnVersion = fn.value(QStringLiteral("version")).toString();
    info.fnCriticalError = warnings.value(QStringLiteral("criticalError")).toBool();
    info.fnMemoryOverflow = warnings.value(QStringLiteral("memoryOverflow")).toBool();
    info.fnNeedReplacement = warnings.value(QStringLiteral("needReplacement")).toBool();
    info.fnOfdTimeout = warnings.value(QStringLiteral("ofdTimeout")).toBool();
    info.fnResourceExhausted = warnings.value(QStringLiteral("resourceExhausted")).toBool();
}

void readExchangeStatus(const QJsonObject& answer, DeviceRow& row)
{
    const QJsonObject status = answer.value(QStringLiteral("status")).toObject();
    const QJsonObject errors = answer.value(QStringLiteral("errors")).toObject();
    // A missing group yields an empty object and then an empty text, so an error that is gone
    // clears the text stored in the row.
    const auto description = [&errors](const char* group) {
        return errors.value(QLatin1String(group)).toObject().value(QStringLiteral("description")).toString();
    };
    row.lastSuccessConnectionAt = librarySeconds(errors.value(QStringLiteral("lastSuccessConnectionDateTime")));
    // toInteger() reads the full 64 bits; a fractional number or another type gives 0.
    row.notSentFirstDocNumber = status.value(QStringLiteral("notSentFirstDocNumber")).toInteger();
    row.notSentCount = status.value(QStringLiteral("notSentCount")).toInteger();
    row.networkError = description("network");
    row.ofdError = description("ofd");
    row.fnError = description("fn");
}

void readRegistrationInfo(const QJsonObject& answer, DeviceRow& row, const QString& addressKey)
{
    const QJsonObject organization = answer.value(QStringLiteral("organization")).toObject();
    row.registrationNumber =
        answer.value(QStringLiteral("device")).toObject().value(QStringLiteral("registrationNumber")).toString();
    row.ofdName = answer.value(QStringLiteral("ofd")).toObject().value(QStringLiteral("name")).toString();
    row.organizationName = organization.value(QStringLiteral("name")).toString();
    row.organizationInn = organization.value(QStringLiteral("vatin")).toString();
    // The key comes from the caller because the address is the one field here whose name is not
    // fixed.
    row.organizationAddress = organization.value(addressKey).toString();
    row.taxationTypes = organization.value(QStringLiteral("taxationTypes")).toArray();
}

} // namespace Kkt
