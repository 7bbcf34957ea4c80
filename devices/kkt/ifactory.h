#pragma once

#include <QAbstractListModel>
#include <QJsonDocument>
#include <QString>

namespace Kkt {

// The register list as a list model, with the start and end of every task
// a register announces, under the register's uuid.
class IFactory : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

signals:
    void deviceStartExecute(QString deviceUuid, QString taskUuid, QString taskName, QJsonDocument task);
    void deviceEndExecute(QString deviceUuid, QString taskUuid, QJsonDocument answer, int errorCode, QString error);
};

} // namespace Kkt
