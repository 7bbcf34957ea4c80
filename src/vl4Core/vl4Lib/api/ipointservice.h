#pragma once

#include "appcore/iservice.h"

#include <QFuture>
#include <QJsonObject>

// The service in front of the cloud API client: sign-in by domain, the
// terminal's registration and the cloud operations that flows and scripts use.
class IPointService : public IService
{
    Q_OBJECT
public:
    using IService::IService;

    // Signs the terminal in to the cloud account of the domain ("domain/uuid"
    // signs in in support mode as the terminal uuid).
    virtual QFuture<QJsonObject> requestToken(const QString& domain) = 0;
    // Asks the cloud to register the terminal under the domain.
    virtual QFuture<QJsonObject> requestRegistration(const QString& domain) = 0;
    virtual QFuture<QJsonObject> requestSyncOff() = 0;
    // Uploads the local store file.
    virtual QFuture<QJsonObject> uploadDb() = 0;
    virtual QFuture<QJsonObject> requestPing() = 0;
    // Whether the terminal signed in since the start (or the last stop).
    virtual bool isLogged() const = 0;
    virtual void setUseHttps(bool useHttps) = 0;

signals:
    // The terminal is signed in to the cloud.
    void logged();
};
