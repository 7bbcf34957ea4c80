#pragma once

#include "utils/networkutils.h"

#include <QHostAddress>
#include <QList>
#include <QtGlobal>

#include <functional>

// The intervals, ports and addresses of the local sync. The defaults are the
// terminal's own; tests and benchmarks shorten the intervals and keep every
// packet on loopback.
struct LocalSyncTimings
{
    // Quiet time after the last outbox insert before the changes go out.
    int debounceMs = 1500;
    // MQTT heartbeat; also the client's heartbeat request.
    int heartbeatMs = 5000;
    // WebSocket ping of the peers; a peer without a pong on the third tick is closed.
    int peerPingMs = 15000;
    // Attempts to reach lost peers; the waiter client's reconnection.
    int reconnectMs = 5000;
    // The waiter client's first-connection time-out.
    int connectTimeoutMs = 10000;
    // A batch a peer could not store is sent again after this time.
    int deliveryRetryMs = 5000;
    // A batch sent and not answered (nor lost with its connection) is sent
    // again under its id after this time; 0 or less: only when the receiver
    // is back.
    int deliveryResendMs = 30000;
    // MQTT reconnection; negative: the "offline_check_timeout" of "mqtt-config".
    int mqttReconnectMs = -1;
    // UDP port of the discovery beacon.
    quint16 discoveryPort = 45678;
    // The beacon announces this terminal again at this interval, so that a
    // terminal whose announcement went nowhere (started before its link was
    // up, a datagram lost) is found all the same; 0 or less: once only.
    int announceMs = 15000;
    // Address the peer server listens on.
    QHostAddress listenAddress = QHostAddress(QHostAddress::AnyIPv4);
    // A device heard nothing from for this many heartbeats is shown offline.
    int heartbeatsBeforeOffline = 3;

    // What one device on the venue's network may take of this terminal.
    // A connection that has not completed its handshakes (the WebSocket
    // upgrade, then the protocol's own) by then is closed.
    int handshakeTimeoutMs = 10000;
    // Connections still in their handshakes, in each direction; more are refused.
    int maxPendingSockets = 64;
    // Registered peers and clients together; more are refused. Never more
    // than the open-file limit leaves room for (see effectiveMaxConnections).
    int maxConnections = 256;
    // The largest message taken from a device: well above the largest batch
    // a terminal sends (PeerDelivery::DefaultBatchRows records).
    qint64 maxIncomingMessageBytes = 32 * 1024 * 1024;
    // Bytes waiting to be written to one device; a device that reads slower
    // than that is dropped.
    qint64 maxQueuedBytes = 64 * 1024 * 1024;
    // Database snapshots ("initDB") read at a time, and waiting beyond them;
    // more requests are answered with an error.
    int maxSnapshotsRunning = 2;
    int maxSnapshotsWaiting = 8;
    // The interfaces discovery announces on and accepts senders from; empty:
    // the device's own (networkInterfaces()).
    std::function<QList<NetworkInterfaceInfo>()> interfaces;

    QList<NetworkInterfaceInfo> discoveryInterfaces() const
    {
        return interfaces ? interfaces() : networkInterfaces();
    }

    // This machine only: the server listens on 127.0.0.1 and discovery uses
    // the loopback interface with its broadcast address 127.255.255.255.
    void keepToLoopback()
    {
        listenAddress = QHostAddress(QHostAddress::LocalHost);
        interfaces = [] { return QList<NetworkInterfaceInfo>{loopbackInterface()}; };
    }

    static NetworkInterfaceInfo loopbackInterface()
    {
        NetworkInterfaceInfo info;
        info.name = QStringLiteral("lo");
        info.up = true;
        QNetworkAddressEntry entry;
        entry.setIp(QHostAddress(QStringLiteral("127.0.0.1")));
        entry.setNetmask(QHostAddress(QStringLiteral("255.0.0.0")));
        entry.setBroadcast(QHostAddress(QStringLiteral("127.255.255.255")));
        info.entries << entry;
        return info;
    }
};
