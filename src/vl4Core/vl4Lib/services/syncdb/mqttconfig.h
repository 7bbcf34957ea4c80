#pragma once

#include "config/iconfig.h"

#include <QJsonObject>
#include <QString>

// Section "mqtt-config": the broker of the MQTT transport of the local sync.
// A stored section without "host" or "password" takes the deployment's broker
// host and password (DeploymentDefaults). The password is a secret: never log
// it or the view.
class MqttConfig : public IConfig
{
public:
    // No stored section: disabled, no host, login or password.
    MqttConfig() = default;
    explicit MqttConfig(const QJsonObject& stored);
    MqttConfig(const MqttConfig&) = default;
    MqttConfig& operator=(const MqttConfig&) = default;

    QString name() const override;
    QJsonObject toJson() const override;

    bool enabled = false;
    QString host;
    int port = 1883;
    QString login;
    QString password;
    int offline_check_timeout = 30000;
};
