/*
 * Reads the tips section from its stored JSON object and writes it back under the same keys, so a
 * key changed in the constructor must be changed in toJson too.
 */
#include "services/printing/tipsconfig.h"

#include "config/configreader.h"

TipsConfig::TipsConfig(const QJsonObject& stored)
{
    const ConfigReader read(stored);
    is_active = read.boolean(QStringLiteral("is_active"), false);
    type = read.text(QStringLiteral("type"));
    general_code = read.text(QStringLiteral("general_code"));
    command_code = read.text(QStringLiteral("command_code"));
}

QString TipsConfig::name() const
{
    return QStringLiteral("tips-config");
}

QJsonObject TipsConfig::toJson() const
{
    return {
        {QStringLiteral("is_active"), is_active},
        {QStringLiteral("type"), type},
        {QStringLiteral("general_code"), general_code},
        {QStringLiteral("command_code"), command_code},
    };
}
