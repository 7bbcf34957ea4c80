#include "config/remotecontrolconfig.h"

#include "config/configreader.h"
#include "config/deploymentdefaults.h"

RemoteControlConfig::RemoteControlConfig()
    : host(DeploymentDefaults::remoteSupportHost()), apiToken(DeploymentDefaults::remoteSupportToken())
{
}

RemoteControlConfig::RemoteControlConfig(const QJsonObject& stored)
{
    const ConfigReader read(stored);
    enabled = read.boolean(QStringLiteral("enabled"), true);
    host = read.text(QStringLiteral("host"), DeploymentDefaults::remoteSupportHost());
    apiToken = read.text(QStringLiteral("token"), DeploymentDefaults::remoteSupportToken());
    udp_port = read.integer(QStringLiteral("udp_port"), 5000);
    type_connection = read.text(QStringLiteral("type_connection"), QStringLiteral("udp"));
}

QString RemoteControlConfig::name() const
{
    return QStringLiteral("remote-control-config");
}

QJsonObject RemoteControlConfig::toJson() const
{
    return {
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("host"), host},
        // The same key the section is read from, so that a stored section
        // keeps its token.
        {QStringLiteral("token"), apiToken},
        {QStringLiteral("udp_port"), udp_port},
        {QStringLiteral("type_connection"), type_connection},
    };
}
