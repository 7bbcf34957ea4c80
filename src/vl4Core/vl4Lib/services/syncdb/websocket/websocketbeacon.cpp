#include "services/syncdb/websocket/websocketbeacon.h"

#include "utils/logmessage.h"
#include "utils/networkutils.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

namespace {

const QByteArray Prefix = QByteArrayLiteral("QLPEER:");

} // namespace

WebSocketBeacon::WebSocketBeacon(quint16 discoveryPort, quint16 wsPort, QObject* parent)
    : QObject(parent), discoveryPort(discoveryPort), wsPort(wsPort)
{
    connect(&announceTimer, &QTimer::timeout, this, &WebSocketBeacon::announce);
}

quint16 WebSocketBeacon::portOf(const QByteArray& datagram)
{
    if (!datagram.startsWith(Prefix))
        return 0;
    const QByteArray digits = datagram.mid(Prefix.size());
    if (digits.isEmpty() || digits.size() > 5)
        return 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return 0;
    }
    bool ok = false;
    const uint port = digits.toUInt(&ok, 10);
    return (ok && port > 0 && port <= 65535) ? quint16(port) : 0;
}

bool WebSocketBeacon::isReachableSender(const QString& host, const QList<NetworkInterfaceInfo>& interfaces)
{
    QHostAddress address;
    if (!address.setAddress(host) || !isIpv4(address))
        return false;
    if (address.isLoopback())
        return true;
    return !findHostInSubnets({host}, interfaces).isEmpty();
}

QList<NetworkInterfaceInfo> WebSocketBeacon::interfaces() const
{
    return interfaceSource ? interfaceSource() : networkInterfaces();
}

void WebSocketBeacon::collectLocalAddresses()
{
    localAddresses.clear();
    for (const NetworkInterfaceInfo& info : interfaces()) {
        for (const QNetworkAddressEntry& entry : info.entries) {
            if (isIpv4(entry.ip()))
                localAddresses << entry.ip().toString();
        }
    }
    localAddresses << QStringLiteral("127.0.0.1");
}

void WebSocketBeacon::start()
{
    if (socket)
        return;
    collectLocalAddresses();
    socket = new QUdpSocket(this);
    if (socket->bind(QHostAddress::AnyIPv4, discoveryPort,
                     QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        connect(socket, &QUdpSocket::readyRead, this, &WebSocketBeacon::onDatagramReceived);
        VL_LOG_DEBUG("[SYNCDB] op=start status=ok discovery-port=", discoveryPort, " ws-port=", wsPort);
        announce();
        if (announceMs > 0)
            announceTimer.start(announceMs);
    } else {
        VL_LOG_WARNING("[SYNCDB] op=start status=error reason=udp-bind-failed port=", discoveryPort);
        socket->deleteLater();
        socket = nullptr;
    }
}

void WebSocketBeacon::announce()
{
    if (!socket)
        return;
    const QByteArray datagram = Prefix + QByteArray::number(wsPort);
    for (const NetworkInterfaceInfo& info : interfaces()) {
        if (!info.up || info.loopback)
            continue;
        for (const QNetworkAddressEntry& entry : info.entries) {
            if (!isIpv4(entry.ip()) || entry.broadcast().isNull())
                continue;
            socket->writeDatagram(datagram, entry.broadcast(), discoveryPort);
        }
    }
    socket->writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), discoveryPort);
}

void WebSocketBeacon::onDatagramReceived()
{
    while (socket && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        const quint16 port = portOf(datagram.data());
        if (port == 0)
            continue;
        QHostAddress sender = datagram.senderAddress();
        bool mapped = false;
        const quint32 v4 = sender.toIPv4Address(&mapped);
        if (mapped)
            sender = QHostAddress(v4);
        const QString host = sender.toString();
        if (port == wsPort && localAddresses.contains(host))
            continue; // this beacon's own announcement
        if (!isReachableSender(host, interfaces())) {
            VL_LOG_WARNING("[SYNCDB] op=discover status=ignored reason=foreign-subnet host=", host);
            continue;
        }
        emit peerDiscovered(host, port);
    }
}

void WebSocketBeacon::stop()
{
    announceTimer.stop();
    if (!socket)
        return;
    socket->close();
    socket->deleteLater();
    socket = nullptr;
}
