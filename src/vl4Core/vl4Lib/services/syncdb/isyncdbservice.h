#pragma once

#include "appcore/iservice.h"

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
