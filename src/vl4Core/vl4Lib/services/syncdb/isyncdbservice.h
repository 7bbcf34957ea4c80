#pragma once

#include "appcore/iservice.h"

#include <QFuture>
#include <QJsonObject>
#include <QString>

// A service that keeps the local store in step with another source (the
// cloud, the other terminals of the venue, the master terminal).
class ISyncDBService : public IService
{
    Q_OBJECT
public:
    using IService::IService;

    // Whether the service's link is up.
    virtual bool isConnect() = 0;
    // One request sent at once to the service's counterpart; the future's
    // value is its reply. A service without such requests gives a finished
    // future without a value.
    virtual QFuture<QJsonObject> httpRequestFuture(const QJsonObject& request) = 0;

signals:
    // The service's first synchronisation is over.
    void firstSyncFinished();
    void tableSyncing(QString text);
    // The rows of the table were written into the local store.
    void tableSynced(QString table);
    void syncFinished();
    // The environment record that belongs to the table must be reloaded.
    void updateEnvEntity(QString table);
};
