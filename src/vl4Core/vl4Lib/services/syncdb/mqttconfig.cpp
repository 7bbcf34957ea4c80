/*
 * Turns the stored broker section into typed fields and back: the constructor gives absent keys a
 * fallback, and toJson writes the same six keys, fallbacks included.
 */
#include "services/syncdb/mqttconfig.h"

#include "config/configreader.h"
#include "config/deploymentdefaults.h"

MqttConfig::MqttConfig(const QJsonObject& stored)
{
    const ConfigReader read(stored);
    enabled = read.boolean(QStringLiteral("enabled"), false);
    host = read.text(QStringLiteral("host"), DeploymentDefaults::mqttHost());
    port = read.integer(QStringLiteral("port"), 1883);
    // Differs from a default-constructed config, whose login stays empty.
    login = read.text(QStringLiteral("login"), QStringLiteral("admin"));
    password = read.text(QStringLiteral("password"), DeploymentDefaults::mqttPassword());
    // Milliseconds between reconnect attempts when the timings' mqttReconnectMs is negative: 30000
    // retries every 30 seconds.
    offline_check_timeout = read.integer(QStringLiteral("offline_check_timeout"), 30000);
}

QString MqttConfig::name() const
{
    return QStringLiteral("mqtt-config");
}

QJsonObject MqttConfig::toJson() const
{
    return {
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("host"), host},
        {QStringLiteral("port"), port},
        {QStringLiteral("login"), login},
        {QStringLiteral("password"), password},
        {QStringLiteral("offline_check_timeout"), offline_check_timeout},
    };
}
