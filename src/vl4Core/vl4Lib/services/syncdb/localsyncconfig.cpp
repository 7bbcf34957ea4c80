/*
 * Gives the section its name and writes the transport type alone.
 */
#include "services/syncdb/localsyncconfig.h"

QString LocalSyncConfig::name() const
{
    return QStringLiteral("local-sync-config");
}

QJsonObject LocalSyncConfig::toJson() const
{
    return {{QStringLiteral("type"), type}};
}
