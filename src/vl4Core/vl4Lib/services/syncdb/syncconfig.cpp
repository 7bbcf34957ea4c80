/*
 * Converts the sync settings from stored JSON to plain fields and back, using the same four keys
 * both ways.
 */
#include "services/syncdb/syncconfig.h"

#include "config/configreader.h"

SyncConfig::SyncConfig(const QJsonObject& stored)
{
    const ConfigReader read(stored);
    // These second arguments repeat the header's member initializers; change both together, or a
    // default-constructed config may differ from one read from JSON.
    enabled = read.boolean(QStringLiteral("enabled"), true);
    http_sync_ms = read.integer(QStringLiteral("http_sync_ms"), 30000);
    http_sync_timeout_ms = read.integer(QStringLiteral("http_sync_timeout_ms"), 30000);
    rows_to_sent = read.integer(QStringLiteral("rows_to_sent"), 100);
}

QString SyncConfig::name() const
{
    return QStringLiteral("sync-config");
}

QJsonObject SyncConfig::toJson() const
{
    // A key renamed here must also be renamed in the constructor, which reads it by the same
    // spelling.
    return {
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("http_sync_ms"), http_sync_ms},
        {QStringLiteral("http_sync_timeout_ms"), http_sync_timeout_ms},
        {QStringLiteral("rows_to_sent"), rows_to_sent},
    };
}
