#pragma once

#include <QHostAddress>
#include <QtGlobal>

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
    // MQTT reconnection; negative: the "offline_check_timeout" of "mqtt-config".
    int mqttReconnectMs = -1;
    // UDP port of the discovery beacon.
    quint16 discoveryPort = 45678;
    // Address the peer server listens on.
    QHostAddress listenAddress = QHostAddress(QHostAddress::AnyIPv4);
    // A device heard nothing from for this many heartbeats is shown offline.
    int heartbeatsBeforeOffline = 3;
};
