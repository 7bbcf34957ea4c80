#include "services/printing/printconfig.h"

QString PrintConfig::name() const
{
    return QStringLiteral("print-config");
}

QJsonObject PrintConfig::toJson() const
{
    return {
        {QStringLiteral("is_print_point_name"), is_print_point_name},
        {QStringLiteral("is_print_point_address"), is_print_point_address},
        {QStringLiteral("is_print_wifi"), is_print_wifi},
        {QStringLiteral("wifi_name"), wifi_name},
        {QStringLiteral("wifi_password"), wifi_password},
    };
}
