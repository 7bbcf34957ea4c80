#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class QSqlQuery;

namespace Kkt {

// The stored image of one register: a row of the table "kkt". `data` holds
// the register's settings (the keys of its family's settings tree).
struct DeviceRow
{
    QString uuid;
    int terminalUserId = 0;
    int legalEntityId = 0;
    int fiscalUserId = 0;
    QString name;
    QString type;
    QJsonObject data;
    QString configurationVersion;
    QString serialNumber;
    QString deviceModel;
    QString ffdVersion;
    QString fnVersion;
    QString fnNumber;
    qint64 fnValidityDate = 0;
    QString organizationName;
    QString organizationInn;
    QString organizationAddress;
    QString registrationNumber;
    QString ofdName;
    QJsonArray taxationTypes;
    qint64 lastSuccessConnectionAt = 0;
    qint64 notSentFirstDocNumber = 0;
    qint64 notSentCount = 0;
    QString networkError;
    QString ofdError;
    QString fnError;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    qint64 deletedAt = 0;

    // Reads the current row of a query over "kkt" by column name; a missing
    // column or NULL reads as empty, 0, or an empty JSON value.
    void fromQuery(const QSqlQuery& query);

    // Takes what a register tells of itself (its versions, numbers, owner,
    // taxation, sending state and errors) from `read`; the register's
    // settings (its name, type, `data`, legal entity, users) and its times
    // stay as they are.
    void takeRegisterInfo(const DeviceRow& read);
};

} // namespace Kkt
