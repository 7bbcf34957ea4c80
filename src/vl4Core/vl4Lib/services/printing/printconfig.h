#pragma once

#include "config/iconfig.h"

#include <QJsonObject>
#include <QString>

// Section "print-config": what the pre-check prints about the venue. It has
// no stored form that is read; the environment keeps the defaults. The guest
// Wi-Fi password is meant to be printed for guests, but is not logged.
class PrintConfig : public IConfig
{
public:
    PrintConfig() = default;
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
