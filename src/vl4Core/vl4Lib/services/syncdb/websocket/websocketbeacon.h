#pragma once

#include "utils/networkutils.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QUdpSocket;

// Lets the terminals of a venue find each other: once started, it announces
// this terminal's WebSocket port with one UDP datagram "QLPEER:<port>" to the
// broadcast address of every interface that is up and not loopback, and to
// 127.0.0.1, on the discovery port, and again at the announcement interval (a
// datagram may be lost, and a terminal may start before its link is up: the
// others would otherwise never hear of it); it reports every announcement it
// hears from another device. The interfaces come from the given source (by default
// networkInterfaces()); tests and demonstration runs give loopback alone, or
// run in a network namespace of their own.
//
// A report names the datagram's sender, never an address written in it, and
// only a sender on the subnet of one of this device's interfaces (or on
// loopback) is reported: a terminal connects to nothing else.
class WebSocketBeacon : public QObject
{
    Q_OBJECT
public:
    using InterfaceSource = std::function<QList<NetworkInterfaceInfo>()>;

    WebSocketBeacon(quint16 discoveryPort, quint16 wsPort, QObject* parent = nullptr);
    void setInterfaceSource(InterfaceSource source) { interfaceSource = std::move(source); }
    // Before start(). 0 or less: one announcement only.
    void setAnnounceInterval(int milliseconds) { announceMs = milliseconds; }

    void start();
    void stop();
    bool isListening() const { return socket != nullptr; }

    // The port in an announcement; 0 when it is not one.
    static quint16 portOf(const QByteArray& datagram);
    // Whether an announcement from this address may be followed: loopback,
    // or an address in the subnet of one of the interfaces.
    static bool isReachableSender(const QString& host, const QList<NetworkInterfaceInfo>& interfaces);

signals:
    void peerDiscovered(QString host, ushort wsPort);

public slots:
    void onDatagramReceived();

private:
    void collectLocalAddresses();
    void announce();
    QList<NetworkInterfaceInfo> interfaces() const;

    quint16 discoveryPort;
    quint16 wsPort;
    QUdpSocket* socket = nullptr;
    QTimer announceTimer;
    int announceMs = 0;
    QStringList localAddresses;
    InterfaceSource interfaceSource;
};
