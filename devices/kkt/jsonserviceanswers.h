#pragma once

#include <QJsonObject>

namespace Kkt {

struct DeviceInfo;
struct DeviceRow;

// What the JSON-task libraries answer alike to a register's service
// requests, read into the device's information and stored row. Missing keys
// read as empty, zero or false; date-times (ISO 8601, milliseconds optional)
// as Unix seconds, 0 when missing or unreadable.

// The fiscal storage ("getFnInfo"): its serial number, model, life phase,
// registrations, validity, version, the keys server flag and its warnings.
void readFnInfo(const QJsonObject& fn, DeviceInfo& info, DeviceRow& row);

// The exchange with the fiscal data operator ("ofdExchangeStatus"): the last
// successful connection, the unsent documents and the three error texts.
void readExchangeStatus(const QJsonObject& answer, DeviceRow& row);

// The registration ("getRegistrationInfo"): registration number, operator,
// organisation (its address under `addressKey`) and taxation types.
void readRegistrationInfo(const QJsonObject& answer, DeviceRow& row, const QString& addressKey);

// Unix seconds of a library date-time text; 0 when missing or unreadable.
qint64 librarySeconds(const QJsonValue& value);

} // namespace Kkt
