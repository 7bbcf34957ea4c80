#pragma once

#include "entities/sync.h"
#include "services/syncdb/ilocalsyncdbservice.h"
#include "services/syncdb/localsynctimings.h"
#include "services/syncdb/peerdelivery.h"
#include "services/syncdb/websocket/websocketiohandler.h"
#include "services/syncdb/websocket/websocketmessagebuilder.h"

#include <QAbstractSocket>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTimer>

#include <functional>

class AppEnv;
class LogicService;
class QTcpServer;
class QWebSocket;
class QWebSocketServer;
class WebSocketBeacon;

// The WebSocket transport of the local sync: every terminal of the venue runs
// one. It listens ("PeerServer", plain ws://) on the "waiter-config" port or,
// when that is taken, on one of the next nine; announces the port through the
// discovery beacon; connects to every terminal the beacon reports; exchanges
// a handshake on every connection (role "client": a waiter device that uses
// this terminal as its host; anything else: a peer terminal) and routes the
// requests and answers of the protocol between the connections and its
// request handler.
//
// Changes: every outbox row of the synchronised tables reaches every peer
// (and, from the master, every client) through PeerDelivery, one debounce
// after the last insert of a burst; a peer that was away gets what it lacks
// when it is back. The master also passes the changes a client sends on to
// the peers and the other clients, once per request id.
//
// Master: one terminal among those connected, by MasterElection over the
// election ids (the "terminal" section's "user_id"; 0 for a point-of-sale
// build whose section says "is_master"). Peers are checked with WebSocket
// pings; a peer lost while this terminal is not master is reconnected on the
// port it announced.
//
// Anything on the venue's network may connect, so what one device can take is
// bounded (LocalSyncTimings): the connections are accepted by a TCP listener
// of this class, which refuses (with a log line) those beyond the number of
// connections still in their handshakes or beyond the registered ones, before
// they reach the WebSocket server; a connection that has not completed both
// handshakes in time is closed; messages have a size limit; a device that
// does not read what is sent to it is dropped once too much waits for it;
// sender ids of the wrong form are not taken (LanIdentity). A connection that
// claims the id of a connected peer is closed and the first one stays; only
// the crossing connection of two terminals that dialled each other at the
// same moment (the other direction, from the same address) may take its place.
class WebSocketPeer : public ILocalSyncDbService
{
    Q_OBJECT
public:
    static constexpr int PortTries = 10;

    WebSocketPeer(AppEnv* env, LogicService* logic, QObject* parent = nullptr);
    ~WebSocketPeer() override;

    // Before run().
    void setTimings(const LocalSyncTimings& timings);

    bool isConnect() override;

    // The port the server listens on (0 before run() or when every port was busy).
    quint16 listeningPort() const { return server ? port : 0; }
    bool master() const { return isMaster; }
    QString selfIdentity() const { return selfId; }
    QStringList peerIds() const { return peers.keys(); }
    QStringList clientIds() const { return clients.keys(); }
    WebSocketIOHandler& requestHandler() { return handler; }
    PeerDelivery& outbox() { return delivery; }

signals:
    void connectionError(QString title, QString message);

public slots:
    void run() override;
    void stop() override;
    // An outbox insert: the changes go out one debounce after the last one
    // (at once without a debounce).
    void publish(QList<Sync> syncs);
    void debouncePublish();
    void pingAllPeers();
    void tryReconnect();

private slots:
    void onPeerDiscovered(QString host, ushort wsPort);
    void onNewConnection();
    void onHandshakeReceived(QString message);
    void onOutgoingConnected();
    void onOutgoingHandshakeReceived(QString message);
    void onOutgoingError(QAbstractSocket::SocketError err);
    void onIncomingMessage(QString message);
    void onPeerDisconnected();
    void onClientDisconnected();
    void onAnswered(QString requestId, QString from, bool ok, bool refused);
    void onTcpConnection();
    void onAcceptError(QAbstractSocket::SocketError err);

private:
    struct PeerInfo
    {
        QWebSocket* socket = nullptr;
        int terminalUserId = -1;
        int missedPings = 0;
        LocalDevice device;
        bool outgoing = false; // this terminal opened the connection
        QString host;          // the peer's address
        quint16 port = 0;      // the port the peer listens on
        bool tellsPosition = false; // nothing is sent to it before its position
    };
    struct ReconnectTarget
    {
        QString host;
        quint16 port = 0;
    };
    struct PendingSocket
    {
        QString host;
        quint16 port = 0; // the target port of an outgoing socket; 0 for an incoming one
        bool outgoing = false;
    };
    struct Handshake
    {
        QString from;
        QString role;
        int terminalUserId = -1;
        QString terminalName;
        QString longName;
        quint16 port = 0;
        bool tellsPosition = false;
    };

    static std::optional<Handshake> readHandshake(const QString& message);
    // The handshake a socket that awaits one received; nothing for any other text.
    std::optional<Handshake> pendingHandshake(QObject* from, const QString& message, QWebSocket** socket) const;
    void registerPeer(QWebSocket* socket, const Handshake& handshake, bool outgoing);
    void registerClient(QWebSocket* socket, const Handshake& handshake);
    // Both handshakes on the peer's connection are done: this terminal tells
    // what it holds of the peer's outbox, and sends the peer what it lacks
    // (from the position the peer tells, when it tells one).
    void startDelivery(QWebSocket* socket, const QString& id, bool tellsPosition);
    void onPosition(QWebSocket* socket, const QJsonObject& message);
    // A message from a connected client (its heartbeat among them) is its
    // sign of life: the device list shows it as heard from now.
    void noteClientAlive(QWebSocket* socket, const QString& id);
    void sendHandshake(QWebSocket* socket);
    void connectToPeer(const QString& host, quint16 port);
    void sendToDevice(const QJsonObject& obj, const QString& to);
    void broadcastToAll(const QJsonObject& obj);
    bool sendBatch(const QString& receiver, const QString& batchId, const QJsonObject& data);
    void recalculateMaster();
    void dropSocket(QWebSocket* socket);
    void wirePeerSocket(QWebSocket* socket, const QString& id);
    bool isOwnAddress(const QString& host) const;
    bool sameEndpoint(const QString& hostA, quint16 portA, const QString& hostB, quint16 portB) const;
    static QString hostOf(const QWebSocket* socket);
    void updateClientDelivery();
    // Sends a text frame and hands it to the system at once; drops the device
    // once too much waits to be written to it.
    void sendText(QWebSocket* socket, const QString& text);
    // The message size limit and the handshake time-out of a new socket.
    void guardSocket(QWebSocket* socket);
    void dropPending(QWebSocket* socket);
    // What a socket's loss or failure changes (the slots above pass it on).
    void peerLost(QWebSocket* socket);
    void clientLost(QWebSocket* socket);
    void outgoingFailed(QWebSocket* socket, QAbstractSocket::SocketError err);
    // Runs `handle` now, or, for a socket lost within sendText's flush, once
    // the current event is done while the socket is still there.
    void outsideFlush(QWebSocket* socket, const std::function<void(QWebSocket*)>& handle);
    int pendingCount(bool outgoing) const;
    int registeredIncoming() const;
    // maxConnections, within what the process's open-file limit leaves room for.
    int connectionLimit() const;
    void logRefusal(const char* reason);

    AppEnv* env;
    LocalSyncTimings timings;
    WebSocketIOHandler handler;
    WebSocketMessageBuilder messageBuilder;
    PeerDelivery delivery;
    QHash<QString, ReconnectTarget> reconnectTargets;
    QTimer reconnectTimer;
    QTimer debounceTimer;
    QList<Sync> pendingRows; // announced outbox rows waiting for the debounce
    QWebSocketServer* server = nullptr;
    QTcpServer* listener = nullptr;
    int openIncoming = 0; // accepted TCP connections not yet gone
    int refusedConnections = 0;
    WebSocketBeacon* beacon = nullptr;
    QHash<QString, PeerInfo> peers;
    QHash<QWebSocket*, PendingSocket> pendingSockets;
    QHash<QString, QWebSocket*> clients;
    QHash<QString, LocalDevice> clientDevices; // as last reported to the device list
    QString selfId;
    int localTerminalUserId = -1;
    bool isMaster = true;
    QTimer pingTimer;
    quint16 port = 0;
    QStringList ownAddresses;
    bool running = false;
    bool flushing = false; // within sendText's flush
};
