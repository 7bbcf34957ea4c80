#pragma once

#include "config/iconfig.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

// Section "waiter-config": where the host terminal of a waiter device is,
// and on every terminal the port its WebSocket peer server listens on.
class WaiterConfig : public IConfig
{
public:
    // ip_hosts: this device's usable IPv4 addresses; port 3000; user_id 0.
    WaiterConfig();
    // A stored host address other than "127.0.0.1"/"localhost" is kept only
    // when it lies in a local subnet; without one, the first of "ip_hosts"
    // that does is taken and ip_hosts keeps the whole list.
    explicit WaiterConfig(const QJsonObject& stored);
    WaiterConfig(const WaiterConfig&) = default;
    WaiterConfig& operator=(const WaiterConfig&) = default;

    QString name() const override;
    QJsonObject toJson() const override;

    QStringList ip_hosts;
    QString host_ip;
    int port = 3000;
    int user_id = 0;
};
