#include "services/syncdb/localsyncdbservice.h"

#include "appcore/appenv.h"
#include "config/deploymentdefaults.h"
#include "services/syncdb/mqtt/mqttsyncdbservice.h"
#include "services/syncdb/websocket/websocketpeer.h"
#include "utils/logmessage.h"
#include "utils/vendordeviceid.h"

LocalSyncDBService::LocalSyncDBService(AppEnv* env, LogicService* logic, QObject* parent)
    : ILocalSyncDbService(parent), env(env), logic(logic)
{
    connect(&env->localSyncConfig, &PrivateEnvVariable::changed, this, [this] {
        emit typeChanged();
        emit enableChanged();
    });
    connect(&env->pointTerminalConfig, &PrivateEnvVariable::changed, this, &LocalSyncDBService::reloadDevices);
    connect(this, &ILocalSyncDbService::masterChanged, this, [this](bool iAmMaster) {
        if (master == iAmMaster)
            return;
        master = iAmMaster;
        emit isMasterChanged();
    });
    reloadDevices();
}

LocalSyncDBService::~LocalSyncDBService()
{
    stop();
}

bool LocalSyncDBService::isConnect()
{
    return transport && transport->isConnect();
}

bool LocalSyncDBService::enable() const
{
    return !env->localSyncConfig.value().type.isEmpty();
}

QString LocalSyncDBService::type() const
{
    return env->localSyncConfig.value().type;
}

void LocalSyncDBService::reloadDevices()
{
    QList<LocalDevice> configured;
    for (const PointTerminal& terminal : env->pointTerminalConfig.value().terminals) {
        LocalDevice device;
        device.name = terminal.name;
        device.type = terminal.type;
        device.terminalUserId = terminal.terminal_user_id;
        configured << device;
    }
    deviceModel.setDevices(configured);
}

void LocalSyncDBService::run()
{
    if (transport)
        return;
    const QString kind = env->localSyncConfig.value().type;
    if (kind != QLatin1String("mqtt") && kind != QLatin1String("websocket"))
        return;
    // The sender id names this device to the others: never "kt-".
    if (env->uuid.value().isEmpty()) {
        env->uuid.setValue(vendorDeviceId());
        VL_LOG_WARNING("[SYNCDB] op=run status=warning msg=empty-device-uuid-replaced");
    }
    LocalSyncTimings used = timings;
    if (DeploymentDefaults::localSyncNetwork() == QLatin1String("loopback"))
        used.keepToLoopback();
    if (kind == QLatin1String("mqtt")) {
        auto* mqtt = new MqttSyncDBService(env, logic, this);
        mqtt->setTimings(used);
        transport = mqtt;
    } else {
        auto* peer = new WebSocketPeer(env, logic, this);
        peer->setTimings(used);
        transport = peer;
        connect(peer, &ILocalSyncDbService::runFlow, this, &ILocalSyncDbService::runFlow);
        connect(peer, &ILocalSyncDbService::flowResult, this, &ILocalSyncDbService::flowResult);
        connect(peer, &WebSocketPeer::connectionError, this, &IService::error);
    }
    connect(transport, &ILocalSyncDbService::masterChanged, this, &ILocalSyncDbService::masterChanged);
    connectTransport();
    transport->run();
}

void LocalSyncDBService::connectTransport()
{
    connect(transport, &ILocalSyncDbService::connectedChanged, this, &ILocalSyncDbService::connectedChanged);
    connect(transport, &ISyncDBService::updateEnvEntity, this, &ISyncDBService::updateEnvEntity);
    connect(transport, &ISyncDBService::firstSyncFinished, this, &ISyncDBService::firstSyncFinished);
    connect(transport, &ISyncDBService::tableSynced, this, &ISyncDBService::tableSynced);
    connect(transport, &ISyncDBService::tableSyncing, this, &ISyncDBService::tableSyncing);
    connect(transport, &ISyncDBService::syncFinished, this, &ISyncDBService::syncFinished);
    connect(transport, &ILocalSyncDbService::heartbitDevice, &deviceModel, &LocalDeviceModel::onHeartbitDevice);
    connect(transport, &ILocalSyncDbService::deviceDisconnected, &deviceModel,
            &LocalDeviceModel::onDeviceDisconnected);
}

void LocalSyncDBService::stop()
{
    if (!transport)
        return;
    ILocalSyncDbService* stopped = transport;
    transport = nullptr;
    stopped->stop();
    stopped->disconnect();
    stopped->retire();
    deviceModel.setAllOffline();
    if (master)
        emit masterChanged(false);
    emit connectedChanged();
}
