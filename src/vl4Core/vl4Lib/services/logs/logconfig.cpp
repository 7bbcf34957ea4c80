/*
 * Reads the section from stored JSON, with fallbacks for the flag and the numbers, and writes it
 * back under the same four keys.
 */
#include "services/logs/logconfig.h"

#include "config/configreader.h"

LogConfig::LogConfig(const QJsonObject& stored)
{
    const ConfigReader read(stored);
    enabled = read.boolean(QStringLiteral("enabled"), true);
    push_lvl = read.integer(QStringLiteral("push_lvl"), 2);
    // LogService::run() replaces a period of 0 with DefaultPushPeriodMs when it starts the timer.
    period_push_ms = read.integer(QStringLiteral("period_push_ms"), 0);
    url = read.text(QStringLiteral("url"));
}

QString LogConfig::name() const
{
    return QStringLiteral("log-config");
}

QJsonObject LogConfig::toJson() const
{
    return {
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("push_lvl"), push_lvl},
        {QStringLiteral("period_push_ms"), period_push_ms},
        {QStringLiteral("url"), url},
    };
}
