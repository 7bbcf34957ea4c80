#pragma once

#include "config/iconfig.h"

#include <QJsonObject>
#include <QString>

// Section "print-config": what the pre-check prints about the venue, read
// from the `config` table at start like the other sections. The guest Wi-Fi
// password is meant to be printed for guests, but is not logged.
class PrintConfig : public IConfig
{
public:
    PrintConfig() = default;
    // A value of the wrong JSON type keeps the default.
    explicit PrintConfig(const QJsonObject& stored);
    PrintConfig(const PrintConfig&) = default;
    PrintConfig& operator=(const PrintConfig&) = default;

    QString name() const override;
    QJsonObject toJson() const override;

    bool is_print_point_name = false;
    bool is_print_point_address = false;
    bool is_print_wifi = false;
    QString wifi_name;
    QString wifi_password;
};
