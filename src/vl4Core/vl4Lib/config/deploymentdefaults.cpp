#include "config/deploymentdefaults.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

namespace {

struct Setting {
    const char* environment;
    const char* settingsKey;
    const char* builtIn;
};

const Setting SupportPhone{"VL_SUPPORT_PHONE", "deployment/support_phone", "+7 800 000-00-00"};
const Setting RemoteSupportHost{"VL_REMOTE_SUPPORT_HOST", "deployment/remote_support_host", "http://127.0.0.1:3000"};
const Setting RemoteSupportToken{"VL_REMOTE_SUPPORT_TOKEN", "deployment/remote_support_token", ""};
const Setting MqttHost{"VL_MQTT_HOST", "deployment/mqtt_host", "127.0.0.1"};
const Setting MqttPassword{"VL_MQTT_PASSWORD", "deployment/mqtt_password", "Pwlqzex7"};
const Setting LocalSyncNetwork{"VL_LOCAL_SYNC_NETWORK", "deployment/local_sync_network", "lan"};

QMutex cacheMutex;
QHash<QString, QString> cache;

QString lookUp(const Setting& setting)
{
    const QString key = QString::fromLatin1(setting.settingsKey);
    QMutexLocker lock(&cacheMutex);
    const auto cached = cache.constFind(key);
    if (cached != cache.constEnd())
        return *cached;
    QString value;
    if (qEnvironmentVariableIsSet(setting.environment)) {
        value = qEnvironmentVariable(setting.environment);
    } else {
        const QSettings settings;
        value = settings.value(key, QString::fromUtf8(setting.builtIn)).toString();
    }
    cache.insert(key, value);
    return value;
}

} // namespace

QString DeploymentDefaults::supportPhone()
{
    return lookUp(SupportPhone);
}

QString DeploymentDefaults::remoteSupportHost()
{
    return lookUp(RemoteSupportHost);
}

QString DeploymentDefaults::remoteSupportToken()
{
    return lookUp(RemoteSupportToken);
}

QString DeploymentDefaults::mqttHost()
{
    return lookUp(MqttHost);
}

QString DeploymentDefaults::mqttPassword()
{
    return lookUp(MqttPassword);
}

QString DeploymentDefaults::localSyncNetwork()
{
    return lookUp(LocalSyncNetwork);
}

void DeploymentDefaults::invalidate()
{
    QMutexLocker lock(&cacheMutex);
    cache.clear();
}
