#pragma once

#include "config/iconfig.h"

#include <QJsonObject>
#include <QString>

// Section "remote-control-config": the remote-support channel. The host and
// the token default to the deployment's settings (DeploymentDefaults); there
// is no built-in token. apiToken is a secret: never log it or the view.
class RemoteControlConfig : public IConfig
{
public:
    RemoteControlConfig();
    explicit RemoteControlConfig(const QJsonObject& stored);
    RemoteControlConfig(const RemoteControlConfig&) = default;
    RemoteControlConfig& operator=(const RemoteControlConfig&) = default;

    QString name() const override;
    QJsonObject toJson() const override;

    bool enabled = true;
    QString host;
    // Read and written under "token".
    QString apiToken;
    int udp_port = 5000;
    QString type_connection = QStringLiteral("udp");
};
