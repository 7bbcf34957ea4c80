#pragma once

#include "config/iconfig.h"

#include <QJsonObject>
#include <QString>

// Section "sync-config": switch, timing and batch size of the cloud sync.
// Values are taken as stored (no range check).
class SyncConfig : public IConfig
{
public:
    SyncConfig() = default;
    explicit SyncConfig(const QJsonObject& stored);
    SyncConfig(const SyncConfig&) = default;
    SyncConfig& operator=(const SyncConfig&) = default;

    QString name() const override;
    QJsonObject toJson() const override;

    bool enabled = true;
    int http_sync_ms = 30000;
    int http_sync_timeout_ms = 30000;
    int rows_to_sent = 100;
};
