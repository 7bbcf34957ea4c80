#pragma once

#include "config/iconfig.h"

#include <QJsonObject>
#include <QString>

// Section "log-config": upload of the stored log lines and the lowest level
// stored at all (push_lvl: 0 debug .. 4 fatal).
class LogConfig : public IConfig
{
public:
    LogConfig() = default;
    // A stored section without "period_push_ms" gives 0 (unlike the default 30000).
    explicit LogConfig(const QJsonObject& stored);
    LogConfig(const LogConfig&) = default;
    LogConfig& operator=(const LogConfig&) = default;

    QString name() const override;
    QJsonObject toJson() const override;

    bool enabled = true;
    int push_lvl = 2;
    int period_push_ms = 30000;
    QString url;
};
