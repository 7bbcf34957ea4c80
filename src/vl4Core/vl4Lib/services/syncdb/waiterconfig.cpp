#include "services/syncdb/waiterconfig.h"

#include "config/configreader.h"
#include "utils/networkutils.h"

#include <QJsonArray>

WaiterConfig::WaiterConfig() : ip_hosts(localIpv4Addresses()) {}

WaiterConfig::WaiterConfig(const QJsonObject& stored)
{
    const ConfigReader read(stored);
    host_ip = read.text(QStringLiteral("host_ip"));
    port = read.integer(QStringLiteral("port"), 3000);
    user_id = read.integer(QStringLiteral("user_id"), 0);
    if (!host_ip.isEmpty()) {
        if (host_ip != QLatin1String("127.0.0.1") && host_ip != QLatin1String("localhost"))
            host_ip = findHostInLocalSubnet({host_ip});
        return;
    }
    for (const QJsonValue& element : read.array(QStringLiteral("ip_hosts")))
        ip_hosts.append(element.toVariant().toString());
    host_ip = findHostInLocalSubnet(ip_hosts);
}

QString WaiterConfig::name() const
{
    return QStringLiteral("waiter-config");
}

QJsonObject WaiterConfig::toJson() const
{
    return {
        {QStringLiteral("ip_hosts"), QJsonArray::fromStringList(ip_hosts)},
        {QStringLiteral("port"), port},
        {QStringLiteral("host_ip"), host_ip},
        {QStringLiteral("user_id"), user_id},
    };
}
