/*
 * Lists the device's network interfaces and answers IPv4 questions about them: which addresses are
 * its own, and which candidate shares a subnet with it. The queries get their list from
 * networkInterfaces(), which asks the installed source or, without one, Qt; findHostInSubnets()
 * takes its list from the caller instead. The installed source is the one piece of shared state,
 * guarded by a mutex.
 */
#include "utils/networkutils.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex sourceMutex;
NetworkInterfaceSource installedSource;

QList<NetworkInterfaceInfo> systemInterfaces()
{
    QList<NetworkInterfaceInfo> result;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& networkInterface : all)
        result.append(NetworkInterfaceInfo::fromInterface(networkInterface));
    return result;
}

} // namespace

bool isIpv4(const QHostAddress& address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol;
}

NetworkInterfaceInfo NetworkInterfaceInfo::fromInterface(const QNetworkInterface& networkInterface)
{
    NetworkInterfaceInfo info;
    info.name = networkInterface.name();
    info.up = networkInterface.flags().testFlag(QNetworkInterface::IsUp);
    info.loopback = networkInterface.flags().testFlag(QNetworkInterface::IsLoopBack);
    info.type = networkInterface.type();
    info.entries = networkInterface.addressEntries();
    return info;
}

void setNetworkInterfaceSource(NetworkInterfaceSource source)
{
    QMutexLocker lock(&sourceMutex);
    installedSource = std::move(source);
}

QList<NetworkInterfaceInfo> networkInterfaces()
{
    // The source is copied under the lock but called after it is released, so a slow source does
    // not hold up other threads and one that calls setNetworkInterfaceSource() does not deadlock.
    NetworkInterfaceSource source;
    {
        QMutexLocker lock(&sourceMutex);
        source = installedSource;
    }
    return source ? source() : systemInterfaces();
}

QJsonArray networkInterfacesJson()
{
    QJsonArray result;
    for (const NetworkInterfaceInfo& info : networkInterfaces()) {
        if (!info.up || info.loopback)
            continue;
        if (info.type != QNetworkInterface::Ethernet && info.type != QNetworkInterface::Wifi
            && info.type != QNetworkInterface::Unknown)
            continue;
        // One object per IPv4 address: an interface with two addresses appears twice under the
        // same name.
        for (const QNetworkAddressEntry& entry : info.entries) {
            if (!isIpv4(entry.ip()))
                continue;
            result.append(QJsonObject{{QStringLiteral("name"), info.name},
                                      {QStringLiteral("ip"), entry.ip().toString()},
                                      {QStringLiteral("mask"), entry.netmask().toString()}});
        }
    }
    return result;
}

QStringList localIpv4Addresses()
{
    QStringList result;
    for (const NetworkInterfaceInfo& info : networkInterfaces()) {
        if (!info.up || info.loopback)
            continue;
        for (const QNetworkAddressEntry& entry : info.entries) {
            const QHostAddress address = entry.ip();
            if (!isIpv4(address) || address.isLoopback())
                continue;
            const quint32 value = address.toIPv4Address();
            if ((value >> 16) == 0xA9FEu) // 169.254.0.0/16
                continue;
            if ((value >> 28) == 0xEu) // 224.0.0.0/4
                continue;
            result.append(address.toString());
        }
    }
    return result;
}

QString findHostInLocalSubnet(const QStringList& candidates)
{
    return findHostInSubnets(candidates, networkInterfaces());
}

QString findHostInSubnets(const QStringList& candidates, const QList<NetworkInterfaceInfo>& interfaces)
{
    // Candidates form the outer loop, so their order decides the result, not the order of the
    // interfaces.
    for (const QString& candidate : candidates) {
        QHostAddress parsed;
        // Only literal addresses parse; a host name is skipped, not looked up.
        if (!parsed.setAddress(candidate))
            continue;
        const quint32 candidateValue = isIpv4(parsed) ? parsed.toIPv4Address() : 0;
        for (const NetworkInterfaceInfo& info : interfaces) {
            if (!info.up || info.loopback)
                continue;
            for (const QNetworkAddressEntry& entry : info.entries) {
                const QHostAddress own = entry.ip();
                if (!isIpv4(own) || own.isLoopback())
                    continue;
                if (((own.toIPv4Address() ^ candidateValue) & entry.netmask().toIPv4Address()) == 0)
                    return candidate;
            }
        }
    }
    return QString();
}
