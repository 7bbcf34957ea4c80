#pragma once

#include "services/syncdb/ilocalsyncdbservice.h"
#include "services/syncdb/localsynctimings.h"

#include <QTimer>

class AppEnv;
class LogicService;
class WebSocketClient;

// A waiter device's link to its host terminal (the master): a WebSocket client
// to the "waiter-config" host. Only the waiter edition (short name "wt") runs
// it; the kitchen terminal builds it but never runs it. In demo mode (the
// host "demodata") there is no client: the link reports itself up, and
// first-sync and sync-finished follow 500 ms after run().
class WaiterSyncDBService : public ILocalSyncDbService
{
    Q_OBJECT
public:
    WaiterSyncDBService(AppEnv* env, LogicService* logic, QObject* parent = nullptr);
    ~WaiterSyncDBService() override;

    void setTimings(const LocalSyncTimings& timings) { this->timings = timings; }

    // True in demo mode (the "waiter-config" host is "demodata") or while the
    // client reports the link up.
    bool isConnect() override;

    // Sends the run-flow request through the client and returns its request
    // id; an empty text when there is no client (demo mode, or before run()):
    // nothing is sent and the caller is told the host is unavailable.
    QString sendRunFlow(const QString& flowName, const QJsonObject& args) override;

public slots:
    void run() override;
    void stop() override;

private:
    void connectClient();

    AppEnv* env;
    WebSocketClient* transport = nullptr;
    LogicService* logic;
    bool wasConnected = false;
    LocalSyncTimings timings;
    QTimer demoTimer;
};
