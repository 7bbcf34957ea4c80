/*
 * Converts the print settings between stored JSON and plain fields; the constructor and toJson()
 * use the same five keys, so a key renamed in one must be renamed in the other or a saved value is
 * not read back.
 */
#include "services/printing/printconfig.h"

#include "config/configreader.h"

PrintConfig::PrintConfig(const QJsonObject& stored)
{
    const ConfigReader read(stored);
    // Each switch stays off unless the stored object turns it on.
    is_print_point_name = read.boolean(QStringLiteral("is_print_point_name"), false);
    is_print_point_address = read.boolean(QStringLiteral("is_print_point_address"), false);
    is_print_wifi = read.boolean(QStringLiteral("is_print_wifi"), false);
    wifi_name = read.text(QStringLiteral("wifi_name"));
    wifi_password = read.text(QStringLiteral("wifi_password"));
}

QString PrintConfig::name() const
{
    return QStringLiteral("print-config");
}

QJsonObject PrintConfig::toJson() const
{
    // The object carries the Wi-Fi password as it is, so it must not be logged whole.
    return {
        {QStringLiteral("is_print_point_name"), is_print_point_name},
        {QStringLiteral("is_print_point_address"), is_print_point_address},
        {QStringLiteral("is_print_wifi"), is_print_wifi},
        {QStringLiteral("wifi_name"), wifi_name},
        {QStringLiteral("wifi_password"), wifi_password},
    };
}
