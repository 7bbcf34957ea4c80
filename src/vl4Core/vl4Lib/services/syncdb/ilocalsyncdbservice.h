#pragma once

#include "appcore/flowresult.h"
#include "services/syncdb/isyncdbservice.h"
#include "services/syncdb/localdevice.h"

#include <QJsonObject>
#include <QString>

// Sync with the other devices of the venue over the local network.
class ILocalSyncDbService : public ISyncDBService
{
    Q_OBJECT
public:
    using ISyncDBService::ISyncDBService;

    // Sends a run-flow request for the flow to the master and returns the
    // request's id, which comes back as "request_id" in the flowResult answer.
    // Returns an empty text when nothing was sent (no link to send through).
    virtual QString sendRunFlow(const QString& flowName, const QJsonObject& args);
    // The local transports and the front service make no such requests: a
    // finished future without a value.
    QFuture<QJsonObject> httpRequestFuture(const QJsonObject& request) override;
    // A stopped transport that is no longer used goes: at once, unless it
    // still has to write what it took (see MqttSyncDBService).
    virtual void retire() { deleteLater(); }

signals:
    // A peer asks this terminal to run a flow; the emitter keeps the promise's
    // future and answers the peer from its outcome.
    void runFlow(QString flowName, QJsonObject args, QSharedPointer<QPromise<FlowResult>> promise);
    // The answer to a flow this terminal sent: the whole response, with
    // "request_id", "error_message" and "error_description".
    void flowResult(QJsonObject obj);
    void masterChanged(bool iAmMaster);
    void connectedChanged();
    void heartbitDevice(LocalDevice device);
    void deviceDisconnected(QString uuid);
};
