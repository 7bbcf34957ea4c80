#pragma once

#include "config/iconfig.h"

#include <QJsonObject>
#include <QString>

// Section "local-sync-config": the transport of the local sync ("websocket",
// "mqtt", anything else: none). Not read from the config table; the
// environment keeps the default until code sets it.
class LocalSyncConfig : public IConfig
{
public:
    LocalSyncConfig() = default;
    LocalSyncConfig(const LocalSyncConfig&) = default;
    LocalSyncConfig& operator=(const LocalSyncConfig&) = default;

    QString name() const override;
    QJsonObject toJson() const override;

    QString type = QStringLiteral("websocket");
};
