#include "services/syncdb/waitersyncdbservice.h"

#include "appcore/appenv.h"
#include "services/syncdb/websocket/websocketclient.h"
#include "utils/logmessage.h"

WaiterSyncDBService::WaiterSyncDBService(AppEnv* env, LogicService* logic, QObject* parent)
    : ILocalSyncDbService(parent), env(env), logic(logic)
{
    demoTimer.setSingleShot(true);
    demoTimer.setInterval(500);
    connect(&demoTimer, &QTimer::timeout, this, [this] {
        emit firstSyncFinished();
        emit syncFinished();
    });
}

WaiterSyncDBService::~WaiterSyncDBService()
{
    stop();
}

bool WaiterSyncDBService::isConnect()
{
    if (env && env->waiterConfig.value().host_ip == QLatin1String("demodata"))
        return true;
    return transport && transport->isConnect();
}

QString WaiterSyncDBService::sendRunFlow(const QString& flowName, const QJsonObject& args)
{
    return transport ? transport->sendRunFlow(flowName, args) : QString();
}

void WaiterSyncDBService::run()
{
    if (env->shortAppName.value() != QLatin1String("wt") || transport)
        return;
    const WaiterConfig config = env->waiterConfig.value();
    if (config.host_ip == QLatin1String("demodata")) {
        demoTimer.start();
        return;
    }
    VL_LOG_DEBUG("[SYNCDB] op=run status=start");
    wasConnected = false;
    transport = new WebSocketClient(env, logic);
    transport->setTimings(timings);
    connectClient();
    transport->run();
}

void WaiterSyncDBService::connectClient()
{
    connect(transport, &ILocalSyncDbService::connectedChanged, this, [this] {
        if (transport && transport->isConnect()) {
            wasConnected = true;
            emit connectedChanged();
        } else if (wasConnected) {
            emit connectedChanged();
        }
    });
    connect(transport, &ISyncDBService::updateEnvEntity, this, &WaiterSyncDBService::updateEnvEntity);
    connect(transport, &ISyncDBService::firstSyncFinished, this, &WaiterSyncDBService::firstSyncFinished);
    connect(transport, &ISyncDBService::tableSynced, this, &WaiterSyncDBService::tableSynced);
    connect(transport, &ISyncDBService::tableSyncing, this, &WaiterSyncDBService::tableSyncing);
    connect(transport, &ISyncDBService::syncFinished, this, &WaiterSyncDBService::syncFinished);
    connect(transport, &ILocalSyncDbService::flowResult, this, &WaiterSyncDBService::flowResult);
    connect(transport, &WebSocketClient::connectionError, this, &WaiterSyncDBService::error);
}

void WaiterSyncDBService::stop()
{
    demoTimer.stop();
    if (!transport)
        return;
    transport->stop();
    delete transport;
    transport = nullptr;
}
