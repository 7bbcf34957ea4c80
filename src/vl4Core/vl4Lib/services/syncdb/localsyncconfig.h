#pragma once

#include "config/iconfig.h"

#include <QJsonObject>
#include <QString>

// Section "local-sync-config": the transport of the local sync ("websocket",
// "mqtt", anything else: none) and how long the delivery marks of devices
// that are no longer seen are kept. Not read from the config table; the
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
    // The delivery marks of devices not seen for this many days are removed
    // (0: kept for ever). Set by code like the type; not part of the JSON form.
    int delivery_mark_days = 30;
};
