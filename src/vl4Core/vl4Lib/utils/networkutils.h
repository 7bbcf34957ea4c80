#pragma once

#include <QJsonArray>
#include <QList>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QString>
#include <QStringList>

#include <functional>

// What the address functions below need to know of one network interface.
struct NetworkInterfaceInfo {
    QString name; // the system name (QNetworkInterface::name)
    bool up = false;
    bool loopback = false;
    QNetworkInterface::InterfaceType type = QNetworkInterface::Unknown;
    QList<QNetworkAddressEntry> entries;

    static NetworkInterfaceInfo fromInterface(const QNetworkInterface& networkInterface);
};

// Where the interface list comes from. By default the device's own
// interfaces; tests install a list of their own. An empty function restores
// the default. Nothing here sends a packet.
using NetworkInterfaceSource = std::function<QList<NetworkInterfaceInfo>()>;
void setNetworkInterfaceSource(NetworkInterfaceSource source);
QList<NetworkInterfaceInfo> networkInterfaces();

// Whether the address is an IPv4 one.
bool isIpv4(const QHostAddress& address);

// The IPv4 addresses of the interfaces that are up, not loopback, and of type
// Ethernet, Wi-Fi or unknown: [{"name", "ip", "mask"}].
QJsonArray networkInterfacesJson();

// The usable IPv4 addresses of the interfaces that are up and not loopback:
// no loopback, link-local (169.254/16) or multicast addresses. Interface and
// entry order; duplicates kept.
QStringList localIpv4Addresses();

// The first candidate that lies in the subnet of one of the device's IPv4
// addresses (interfaces up and not loopback), unchanged; a null text when none
// does. Candidates that do not parse as addresses are skipped.
QString findHostInLocalSubnet(const QStringList& candidates);
// The same over a given interface list.
QString findHostInSubnets(const QStringList& candidates, const QList<NetworkInterfaceInfo>& interfaces);
