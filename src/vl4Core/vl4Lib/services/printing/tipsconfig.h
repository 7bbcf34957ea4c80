#pragma once

#include "config/iconfig.h"

#include <QJsonObject>
#include <QString>

// Section "tips-config": the venue's tip service ("netmonet", "plavno",
// "yandex" or "sber") and its codes.
class TipsConfig : public IConfig
{
public:
    TipsConfig() = default;
    explicit TipsConfig(const QJsonObject& stored);
    TipsConfig(const TipsConfig&) = default;
    TipsConfig& operator=(const TipsConfig&) = default;

    QString name() const override;
    QJsonObject toJson() const override;

    bool is_active = false;
    QString type;
    QString general_code;
    QString command_code;
};
