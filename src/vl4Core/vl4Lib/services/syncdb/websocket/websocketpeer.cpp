/*
 * Links this terminal with other terminals and with client devices over WebSocket and passes data
 * changes between them. A connection starts in pendingSockets, moves to peers or clients once its
 * handshake is accepted, and leaves through a loss handler that also stops its deliveries. Local
 * changes go from publish to delivery, which calls back sendBatch; received messages go to the
 * handler, whose answers return through sendJson. A newly registered or lost peer leads to a new
 * choice of master, and only the master delivers and relays changes to clients. run() opens the
 * listener and the beacon, and stop() undoes it.
 */
#include "services/syncdb/websocket/websocketpeer.h"

#include "appcore/appenv.h"
#include "services/syncdb/lanidentity.h"
#include "services/syncdb/masterelection.h"
#include "services/syncdb/syncdatareceiver.h"
#include "services/syncdb/websocket/localsyncwsmessage.h"
#include "services/syncdb/websocket/websocketbeacon.h"
#include "utils/logmessage.h"
#include "utils/networkutils.h"

#include "devices/shared/continuation.h"

#include <QDateTime>

#include <utility>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <cmath>
#include <memory>

#include <sys/resource.h>

using namespace LocalSyncWsMessage;

namespace {

// Times in lastHeartbeat are whole seconds since the epoch, taken from here.
qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Open files kept for everything else the terminal does (its store, logs,
// devices, the cloud).
constexpr rlim_t ReservedFiles = 256;

// A paused listener (the process ran out of files) tries again after this.
constexpr int AcceptRetryMs = 1000;

} // namespace

WebSocketPeer::WebSocketPeer(AppEnv* env, LogicService* logic, QObject* parent)
    : ILocalSyncDbService(parent),
      env(env),
      handler(env, logic),
      messageBuilder(env),
      delivery([this](const QString& receiver, const QString& batchId,
                      const QJsonObject& data) { return sendBatch(receiver, batchId, data); })
{
    debounceTimer.setSingleShot(true);
    debounceTimer.setInterval(timings.debounceMs);
    connect(&debounceTimer, &QTimer::timeout, this, &WebSocketPeer::debouncePublish);
    // No terminal asks another for a snapshot: an "initDB" answer from a peer
    // would be one nobody asked for, and would overwrite the users and registers.
    handler.setSnapshotAnswersTaken(false);

    connect(&handler, &WebSocketIOHandler::firstSyncFinished, this, &WebSocketPeer::firstSyncFinished);
    connect(&handler, &WebSocketIOHandler::syncFinished, this, &WebSocketPeer::syncFinished);
    connect(&handler, &WebSocketIOHandler::tableSynced, this, &WebSocketPeer::tableSynced);
    connect(&handler, &WebSocketIOHandler::tableSyncing, this, &WebSocketPeer::tableSyncing);
    connect(&handler, &WebSocketIOHandler::updateEnvEntity, this, &WebSocketPeer::updateEnvEntity);
    connect(&handler, &WebSocketIOHandler::runFlow, this, &WebSocketPeer::runFlow);
    connect(&handler, &WebSocketIOHandler::flowResult, this, &WebSocketPeer::flowResult);
    connect(&handler, &WebSocketIOHandler::sendJson, this,
            [this](const QJsonObject& obj, const QString& to) { sendToDevice(obj, to); });
    connect(&handler, &WebSocketIOHandler::sendBroadcast, this,
            [this](const QJsonObject& obj) { broadcastToAll(obj); });
    // Answers are passed to delivery with their sender, because a request id alone does not say
    // which receiver has answered.
    connect(&handler, &WebSocketIOHandler::answered, this, &WebSocketPeer::onAnswered);
    // With no peer known, a terminal is its own master; stop() goes back to the same state.
    handler.setMasterMode(true);

    connect(&pingTimer, &QTimer::timeout, this, &WebSocketPeer::pingAllPeers);
    connect(&reconnectTimer, &QTimer::timeout, this, &WebSocketPeer::tryReconnect);
}

WebSocketPeer::~WebSocketPeer()
{
    // stop() disconnects the sockets from this object before closing them, so no loss handler is
    // called during destruction.
    stop();
}

void WebSocketPeer::setTimings(const LocalSyncTimings& value)
{
    // Only values that other objects hold for themselves are passed on here. The rest are read
    // when used: ping and reconnect intervals when their timer is started, the listening address
    // and the discovery settings in run().
    timings = value;
    handler.setSnapshotLimits(timings.maxSnapshotsRunning, timings.maxSnapshotsWaiting);
    debounceTimer.setInterval(timings.debounceMs);
    delivery.setRetryInterval(timings.deliveryRetryMs);
    delivery.setResendInterval(timings.deliveryResendMs);
}

bool WebSocketPeer::isConnect()
{
    // Sockets still in their handshake do not count as a connection.
    return !peers.isEmpty() || !clients.isEmpty();
}

QString WebSocketPeer::hostOf(const QWebSocket* socket)
{
    QHostAddress address = socket->peerAddress();
    bool mapped = false;
    // A dual-stack listener reports an IPv4 device as an IPv4-mapped IPv6 address. The plain form
    // is needed for the text to match ownAddresses and the hosts that were dialled.
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        address = QHostAddress(v4);
    return address.toString();
}

bool WebSocketPeer::isOwnAddress(const QString& host) const
{
    QHostAddress address;
    // Loopback counts as own whatever interfaces were found. Other hosts are compared as text with
    // the IPv4 addresses collected by run(), so an address gained later is unknown until the next
    // run.
    if (address.setAddress(host) && address.isLoopback())
        return true;
    return ownAddresses.contains(host);
}

bool WebSocketPeer::sameEndpoint(const QString& hostA, quint16 portA, const QString& hostB, quint16 portB) const
{
    // Port 0 means unknown and matches nothing, not even another 0. With equal ports, two
    // different own addresses are the same endpoint, because both lead to this machine.
    if (portA != portB || portA == 0)
        return false;
    return hostA == hostB || (isOwnAddress(hostA) && isOwnAddress(hostB));
}

void WebSocketPeer::run()
{
    if (env->shortAppName.value() == QLatin1String("wt") || running)
        return;
    running = true;
    selfId = messageBuilder.senderId();
    port = quint16(env->waiterConfig.value().port);
    const TermianlConfig terminal = env->terminalConfig.value();
    // This number goes out in the handshake and into the election. It is 0 for the "tr"
    // application with is_master set, and the configured user id otherwise.
    localTerminalUserId =
        (env->shortAppName.value() == QLatin1String("tr") && terminal.is_master) ? 0 : terminal.user_id;

    ownAddresses.clear();
    for (const NetworkInterfaceInfo& info : timings.discoveryInterfaces()) {
        for (const QNetworkAddressEntry& entry : info.entries) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                ownAddresses << entry.ip().toString();
        }
    }

    // A second connection would queue each inserted row twice, hence the unique connection.
    connect(&env->syncModel, &SyncModel::inserted, this, &WebSocketPeer::publish, Qt::UniqueConnection);
    delivery.setMarkLifetime(env->localSyncConfig.value().delivery_mark_days);

    // This server does not listen itself. The plain TCP listener accepts connections, so the
    // limits are checked before any WebSocket handshake work, and then hands them over through
    // handleConnection.
    server = new QWebSocketServer(QStringLiteral("PeerServer"), QWebSocketServer::NonSecureMode, this);
    server->setHandshakeTimeout(timings.handshakeTimeoutMs);
    connect(server, &QWebSocketServer::newConnection, this, &WebSocketPeer::onNewConnection);
    listener = new QTcpServer(this);
    // Each failed try moves on to the next port, so the tries run from the configured port p to p
    // + PortTries - 1. The port that worked stays in the member and is the one announced and sent
    // in handshakes.
    for (int attempt = 0; attempt < PortTries; ++attempt) {
        if (listener->listen(timings.listenAddress, port)) {
            VL_LOG_DEBUG("[SYNC][WEBSOCKET] status=listening port=", port);
            connect(listener, &QTcpServer::newConnection, this, &WebSocketPeer::onTcpConnection);
            connect(listener, &QTcpServer::acceptError, this, &WebSocketPeer::onAcceptError);
            // The beacon is created only after listening has succeeded, since it announces the
            // port that was actually taken.
            beacon = new WebSocketBeacon(timings.discoveryPort, port, this);
            beacon->setInterfaceSource(timings.interfaces);
            beacon->setAnnounceInterval(timings.announceMs);
            connect(beacon, &WebSocketBeacon::peerDiscovered, this, &WebSocketPeer::onPeerDiscovered);
            beacon->start();
            pingTimer.start(timings.peerPingMs);
            return;
        }
        VL_LOG_DEBUG("[SYNC][WEBSOCKET] op=try port=", port, " status=busy");
        ++port;
    }
    VL_LOG_CRITICAL("[SYNC][WEBSOCKET] status=error atemt=", PortTries);
    // Both pointers are cleared because other methods take a null server as a sign that nothing is
    // listening.
    server->deleteLater();
    server = nullptr;
    listener->deleteLater();
    listener = nullptr;
}

int WebSocketPeer::connectionLimit() const
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
        return timings.maxConnections;
    // Every connection in its handshakes holds a file as well.
    const rlim_t room = files.rlim_cur > ReservedFiles ? files.rlim_cur - ReservedFiles : 0;
    // Pending sockets are taken off twice, once for each direction. If the process may open 1024
    // files and 32 sockets may be pending, 1024 - 256 = 768 and 768 - 64 = 704, and the smaller of
    // 704 and maxConnections is returned. rlim_t is unsigned, so each subtraction is checked
    // first: a result below zero would wrap to a huge limit.
    const rlim_t perSide = room > rlim_t(timings.maxPendingSockets) * 2 ? room - rlim_t(timings.maxPendingSockets) * 2
                                                                      : 0;
    return int(qMin<rlim_t>(rlim_t(qMax(timings.maxConnections, 0)), perSide));
}

int WebSocketPeer::registeredIncoming() const
{
    // Clients always connect to this terminal, so each of them counts; among peers, those dialled
    // from here are left out.
    int count = int(clients.size());
    for (const PeerInfo& peer : peers)
        count += peer.outgoing ? 0 : 1;
    return count;
}

int WebSocketPeer::pendingCount(bool outgoing) const
{
    // Incoming connections are counted by difference, so that those still before the WebSocket
    // upgrade, which are not yet in pendingSockets, are included. With 10 open, 3 clients and 2
    // incoming peers, 5 are pending.
    if (!outgoing)
        return openIncoming - registeredIncoming();
    int count = 0;
    for (const PendingSocket& pending : pendingSockets)
        count += pending.outgoing ? 1 : 0;
    return count;
}

void WebSocketPeer::logRefusal(const char* reason)
{
    // One line for the first refusal of a run and then one for every hundred.
    if (refusedConnections++ % 100 == 0)
        VL_LOG_WARNING("[SYNC][WEBSOCKET] op=refuse reason=", reason, " refused=", refusedConnections,
                       " pending=", pendingCount(false), " registered=", int(peers.size() + clients.size()));
}

void WebSocketPeer::onTcpConnection()
{
    // One signal can stand for several waiting connections, so the loop takes them all.
    while (listener && listener->hasPendingConnections()) {
        QTcpSocket* tcp = listener->nextPendingConnection();
        if (!tcp)
            return;
        // The first bound limits handshakes under way; the second limits all open incoming sockets
        // to the registered devices allowed plus one full set of pending ones.
        const bool full = pendingCount(false) >= timings.maxPendingSockets
            || openIncoming >= connectionLimit() + timings.maxPendingSockets;
        if (full || !server) {
            logRefusal("\"too many connections\"");
            tcp->abort();
            tcp->deleteLater();
            continue;
        }
        ++openIncoming;
        // Both disconnected and destroyed can fire for one socket. The shared flag lets the count
        // go down once: the first call swaps true for false and decrements, the next finds false
        // and does nothing.
        auto counted = std::make_shared<bool>(true);
        const auto release = [this, counted] {
            if (std::exchange(*counted, false))
                --openIncoming;
        };
        connect(tcp, &QTcpSocket::disconnected, this, release);
        connect(tcp, &QObject::destroyed, this, release);
        // A change goes out as soon as it is written, as on the connections
        // this terminal opens itself: not held back for the answer to the last.
        tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // The counting is attached before the handover, so a socket that ends during the upgrade
        // is still taken off the count.
        server->handleConnection(tcp);
    }
}

void WebSocketPeer::onAcceptError(QAbstractSocket::SocketError err)
{
    // The listener pauses itself on an error such as running out of files.
    VL_LOG_WARNING("[SYNC][WEBSOCKET] op=accept status=error error=", err);
    // The listener is also the context of the timer: if stop() deletes it within the delay, the
    // retry is not run and the captured pointer is not used.
    QTcpServer* paused = listener;
    QTimer::singleShot(AcceptRetryMs, paused, [paused] { paused->resumeAccepting(); });
}

void WebSocketPeer::guardSocket(QWebSocket* socket)
{
    socket->setMaxAllowedIncomingMessageSize(quint64(timings.maxIncomingMessageBytes));
    socket->setMaxAllowedIncomingFrameSize(quint64(timings.maxIncomingMessageBytes));
    // The timer runs for incoming and outgoing sockets alike, and does nothing once the socket has
    // left pendingSockets by being registered. It also covers sockets that sent something other
    // than a usable handshake, since those stay pending.
    QTimer::singleShot(timings.handshakeTimeoutMs, socket, [this, socket] {
        if (!pendingSockets.contains(socket))
            return;
        VL_LOG_DEBUG("[SYNC][WEBSOCKET] op=handshake status=timeout host=", pendingSockets.value(socket).host);
        dropPending(socket);
    });
}

void WebSocketPeer::dropPending(QWebSocket* socket)
{
    pendingSockets.remove(socket);
    // Signals are cut before the abort, or the disconnection would come back to onPeerDisconnected
    // for a socket already removed. The abort does not wait for a closing handshake that the other
    // end may never answer.
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
}

void WebSocketPeer::sendText(QWebSocket* socket, const QString& text)
{
    // The abort of a socket over the limit is already queued, so further text would only make its
    // queue longer.
    if (socket->bytesToWrite() > timings.maxQueuedBytes)
        return; // being dropped
    socket->sendTextMessage(text);
    // Handed to the system now, not when the event loop next finds the socket
    // writable. A write that fails closes the socket within the flush: its
    // loss is handled once the current event is done (outsideFlush), since the
    // caller may be walking the registries that the disconnection changes.
    const bool outermost = !std::exchange(flushing, true);
    socket->flush();
    // A nested call finds the flag already set and leaves it alone. If it cleared the flag, a loss
    // during the rest of the outer flush would be handled at once, in the middle of the caller's
    // loop.
    if (outermost)
        flushing = false;
    // Measured after the flush, so what counts is the text that the system did not take, which
    // grows when the other end reads too slowly.
    if (socket->bytesToWrite() <= timings.maxQueuedBytes)
        return;
    VL_LOG_WARNING("[SYNC][WEBSOCKET] op=drop reason=\"queue full\" host=", hostOf(socket),
                   " queued=", socket->bytesToWrite());
    // Not here: the caller may be walking the registries that the
    // disconnection changes.
    QMetaObject::invokeMethod(socket, [socket] { socket->abort(); }, Qt::QueuedConnection);
}

void WebSocketPeer::stop()
{
    // Timers, the change signal and the deliveries are stopped first, so that no new connection or
    // batch starts while the registries are being emptied.
    reconnectTimer.stop();
    reconnectTargets.clear();
    pingTimer.stop();
    debounceTimer.stop();
    disconnect(&env->syncModel, nullptr, this, nullptr);
    delivery.clear();
    // Cleared before the sockets go, because a loss handled later would otherwise schedule a
    // reconnect.
    running = false;
    if (beacon) {
        beacon->stop();
        beacon->deleteLater();
        beacon = nullptr;
    }
    // A null server means that run() did not reach listening or that stop() has been here already,
    // so there are no sockets to close.
    if (!server)
        return;
    const auto closeSocket = [this](QWebSocket* socket) {
        // Without this the close could call the loss handlers, which remove entries from the
        // registries being walked below.
        disconnect(socket, nullptr, this, nullptr);
        socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
        socket->deleteLater();
    };
    for (const PeerInfo& peer : std::as_const(peers))
        closeSocket(peer.socket);
    peers.clear();
    for (QWebSocket* socket : std::as_const(clients))
        closeSocket(socket);
    clients.clear();
    clientDevices.clear();
    for (auto it = pendingSockets.constBegin(); it != pendingSockets.constEnd(); ++it)
        closeSocket(it.key());
    pendingSockets.clear();
    server->close();
    server->deleteLater();
    server = nullptr;
    if (listener) {
        listener->close();
        listener->deleteLater();
        listener = nullptr;
    }
    // Left without peers, the terminal is its own master again. masterChanged is not emitted for
    // this.
    isMaster = true;
    handler.setMasterMode(true);
}

std::optional<WebSocketPeer::Handshake> WebSocketPeer::readHandshake(const QString& message)
{
    const std::optional<QJsonObject> parsed = parse(message);
    // Anything but a well-formed handshake with a valid sender id gives nullopt. Optional fields
    // get neutral values instead of failing the whole message: user id -1, port 0, no position.
    if (!parsed || text(*parsed, TypeKey) != LocalSyncWsMessage::Handshake)
        return std::nullopt;
    Handshake handshake;
    handshake.from = text(*parsed, FromKey);
    if (!LanIdentity::isValidSenderId(handshake.from)) {
        if (!handshake.from.isEmpty())
            VL_LOG_WARNING("[SYNC][WEBSOCKET] op=handshake status=refused reason=\"sender id of a wrong form\"");
        return std::nullopt;
    }
    handshake.role = text(*parsed, RoleKey);
    const QJsonValue id = parsed->value(TerminalUserIdKey);
    handshake.terminalUserId = id.isDouble() ? id.toInt(-1) : -1;
    handshake.terminalName = text(*parsed, TerminalNameKey);
    handshake.longName = text(*parsed, LongNameKey);
    const int announced = parsed->value(PortKey).toInt(0);
    // A port outside 1 to 65535 becomes 0, which means unknown: 70000 would otherwise be cut to a
    // different but valid port by the cast.
    handshake.port = (announced > 0 && announced <= 65535) ? quint16(announced) : 0;
    handshake.tellsPosition = parsed->value(TellsPositionKey).toBool(false);
    return handshake;
}

void WebSocketPeer::onNewConnection()
{
    while (server && server->hasPendingConnections()) {
        QWebSocket* socket = server->nextPendingConnection();
        if (!socket)
            return;
        // The socket comes as a child of the server, and stop() deletes the server; with this
        // object as parent, its life is managed here.
        socket->setParent(this);
        // The port is left at 0 because the remote port of an incoming connection is not the one
        // the device listens on. That one comes with the handshake.
        pendingSockets.insert(socket, PendingSocket{hostOf(socket), 0, false});
        guardSocket(socket);
        connect(socket, &QWebSocket::textMessageReceived, this, &WebSocketPeer::onHandshakeReceived);
        connect(socket, &QWebSocket::disconnected, this, &WebSocketPeer::onPeerDisconnected);
    }
}

std::optional<WebSocketPeer::Handshake> WebSocketPeer::pendingHandshake(QObject* from, const QString& message,
                                                                      QWebSocket** socket) const
{
    *socket = qobject_cast<QWebSocket*>(from);
    // Only a pending socket can register, so a late handshake on a registered one has no effect.
    if (!*socket || !pendingSockets.contains(*socket))
        return std::nullopt;
    std::optional<Handshake> handshake = readHandshake(message);
    // The own id means that this terminal has reached itself. The socket is not closed here; it
    // stays pending until the timeout of guardSocket.
    if (!handshake || handshake->from == selfId)
        return std::nullopt;
    return handshake;
}

void WebSocketPeer::onHandshakeReceived(QString message)
{
    QWebSocket* socket = nullptr;
    const std::optional<Handshake> handshake = pendingHandshake(sender(), message, &socket);
    if (!handshake)
        return;
    // Every role other than client is treated as a peer. The pending entry is removed here for a
    // client, while registerPeer removes it itself because it first needs the host stored there.
    if (handshake->role == RoleClient) {
        pendingSockets.remove(socket);
        registerClient(socket, *handshake);
        return;
    }
    registerPeer(socket, *handshake, false);
}

void WebSocketPeer::onPeerDiscovered(QString host, ushort wsPort)
{
    if (!server)
        return;
    // An endpoint already connected or being dialled is skipped, so repeated announcements do not
    // open parallel sockets. An incoming socket still in its handshake has no known port and
    // cannot be matched; a double connection that results is settled in registerPeer.
    for (const PeerInfo& peer : std::as_const(peers)) {
        if (sameEndpoint(peer.host, peer.port, host, wsPort))
            return;
    }
    for (const PendingSocket& pending : std::as_const(pendingSockets)) {
        if (pending.outgoing && sameEndpoint(pending.host, pending.port, host, wsPort))
            return;
    }
    // Both the address and the port must be its own: another process on this machine listening on
    // a different port is dialled like any peer.
    if (isOwnAddress(host) && wsPort == port)
        return; // this terminal's own server
    connectToPeer(host, wsPort);
}

void WebSocketPeer::connectToPeer(const QString& host, quint16 peerPort)
{
    if (pendingCount(true) >= timings.maxPendingSockets) {
        logRefusal("\"too many outgoing connections\"");
        return;
    }
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // The entry is made before open(), so that an error or a disconnection finds the socket among
    // the pending ones.
    pendingSockets.insert(socket, PendingSocket{host, peerPort, true});
    guardSocket(socket);
    connect(socket, &QWebSocket::connected, this, &WebSocketPeer::onOutgoingConnected);
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            &WebSocketPeer::onOutgoingError);
    connect(socket, &QWebSocket::disconnected, this, &WebSocketPeer::onPeerDisconnected);
    socket->open(QUrl(QStringLiteral("ws://%1:%2").arg(host).arg(peerPort)));
}

void WebSocketPeer::onOutgoingConnected()
{
    auto* socket = qobject_cast<QWebSocket*>(sender());
    if (!socket)
        return;
    disconnect(socket, &QWebSocket::textMessageReceived, nullptr, nullptr);
    connect(socket, &QWebSocket::textMessageReceived, this, &WebSocketPeer::onOutgoingHandshakeReceived);
    // The dialling side speaks first; the accepting side answers with its own handshake from
    // registerPeer.
    sendHandshake(socket);
}

void WebSocketPeer::onOutgoingHandshakeReceived(QString message)
{
    QWebSocket* socket = nullptr;
    const std::optional<Handshake> handshake = pendingHandshake(sender(), message, &socket);
    if (!handshake)
        return;
    Handshake answer = *handshake;
    // If the answer gives no usable port, the dialled one is kept, since it is needed to recognise
    // the endpoint and to reconnect.
    if (answer.port == 0)
        answer.port = pendingSockets.value(socket).port;
    registerPeer(socket, answer, true);
}

void WebSocketPeer::onOutgoingError(QAbstractSocket::SocketError err)
{
    // sender() is valid only while the slot runs, so the socket is taken here and handed to the
    // handling that may come later.
    auto* socket = qobject_cast<QWebSocket*>(sender());
    if (!socket)
        return;
    outsideFlush(socket, [this, err](QWebSocket* failed) { outgoingFailed(failed, err); });
}

void WebSocketPeer::outgoingFailed(QWebSocket* socket, QAbstractSocket::SocketError err)
{
    VL_LOG_DEBUG("[SYNC][WEBSOCKET] op=error error=", err);
    if (!pendingSockets.contains(socket))
        return; // a registered peer: its disconnection is handled there
    pendingSockets.remove(socket);
    disconnect(socket, nullptr, this, nullptr);
    socket->deleteLater();
    // Sent after a failed attempt whenever nothing is connected, even if nothing was connected
    // before it either.
    if (!isConnect())
        emit connectedChanged();
}

void WebSocketPeer::sendHandshake(QWebSocket* socket)
{
    sendText(socket, serialize(messageBuilder.peerHandshake(localTerminalUserId, port)));
}

void WebSocketPeer::dropSocket(QWebSocket* socket)
{
    // Unlike dropPending, this closes with a normal close code, and it also serves registered
    // sockets that are being replaced.
    pendingSockets.remove(socket);
    disconnect(socket, nullptr, this, nullptr);
    socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
    socket->deleteLater();
}

void WebSocketPeer::wirePeerSocket(QWebSocket* socket, const QString& id)
{
    // The handshake slot is removed first, so later messages reach onIncomingMessage alone.
    disconnect(socket, &QWebSocket::textMessageReceived, nullptr, nullptr);
    connect(socket, &QWebSocket::textMessageReceived, this, &WebSocketPeer::onIncomingMessage, Qt::UniqueConnection);
    connect(socket, &QWebSocket::pong, this, [this, id, socket](quint64, const QByteArray&) {
        // The entry may have passed to another socket since this was connected. A late pong from
        // the old one must not reset the count of the new one.
        const auto it = peers.find(id);
        if (it == peers.end() || it->socket != socket)
            return;
        it->missedPings = 0;
        it->device.lastHeartbeat = nowSeconds();
        emit heartbitDevice(it->device);
    });
}

void WebSocketPeer::registerPeer(QWebSocket* socket, const Handshake& handshake, bool outgoing)
{
    const QString& id = handshake.from;
    // The host has to be read before the pending entry is removed on the next line. For an
    // outgoing socket it is the dialled address, for an incoming one the address it came from.
    const QString host = outgoing ? pendingSockets.value(socket).host : hostOf(socket);
    pendingSockets.remove(socket);

    const auto existing = peers.find(id);
    if (existing != peers.end()) {
        if (existing->socket == socket)
            return;
        // The id is taken: the newcomer is closed and the first connection
        // stays, whoever claims the id. The one exception is the crossing pair
        // of two terminals that dialled each other at the same moment (the
        // other direction, from the peer's own address): both ends then keep
        // the one opened by the terminal whose id ranks first.
        const bool crossing = existing->outgoing != outgoing && existing->host == host;
        const QString newInitiator = outgoing ? selfId : id;
        // Suppose "a" and "b" have dialled each other. The smaller id is "a", so "a" keeps its
        // outgoing socket and "b" its incoming one, which are the two ends of the same connection.
        if (!crossing || newInitiator != qMin(selfId, id)) {
            if (!crossing)
                VL_LOG_WARNING("[SYNC][WEBSOCKET] op=handshake status=refused reason=\"id already connected\" id=",
                               id, " host=", host);
            dropSocket(socket);
            return;
        }
        // The accepting side has not spoken on this socket yet; the dialling side sent its
        // handshake on connecting.
        if (!outgoing)
            sendHandshake(socket);
        QWebSocket* old = existing->socket;
        // The entry is switched to the new socket before the old one is dropped. The device data
        // stays, and the master is not chosen again, since the same terminal is still connected.
        existing->socket = socket;
        existing->outgoing = outgoing;
        existing->host = host;
        if (handshake.port != 0)
            existing->port = handshake.port;
        existing->missedPings = 0;
        existing->tellsPosition = handshake.tellsPosition;
        dropSocket(old);
        wirePeerSocket(socket, id);
        startDelivery(socket, id, handshake.tellsPosition);
        return;
    }

    // Checked only after the case of a known id, because replacing a connection adds no device.
    if (peers.size() + clients.size() >= connectionLimit()) {
        logRefusal("\"too many devices\"");
        dropSocket(socket);
        return;
    }
    reconnectTargets.remove(id);
    PeerInfo info;
    info.socket = socket;
    info.terminalUserId = handshake.terminalUserId;
    info.outgoing = outgoing;
    info.host = host;
    info.port = handshake.port;
    info.tellsPosition = handshake.tellsPosition;
    info.device.name = handshake.terminalName;
    info.device.uuid = id;
    info.device.type = handshake.longName;
    info.device.terminalUserId = handshake.terminalUserId;
    info.device.lastHeartbeat = nowSeconds();
    info.device.isMaster = false;
    info.device.online = true;
    peers.insert(id, info);
    VL_LOG_DEBUG("[SYNC][WEBSOCKET] op=registered type=peer id=", id, " terminalUserId=", handshake.terminalUserId,
                 " total=", peers.size());
    // The handshake must go out before the position and any batch: until the other end has
    // registered this socket, it ignores everything else sent on it.
    if (!outgoing)
        sendHandshake(socket);
    wirePeerSocket(socket, id);
    emit heartbitDevice(info.device);
    // The role is settled before connectedChanged is emitted and delivery begins.
    recalculateMaster();
    emit connectedChanged();
    startDelivery(socket, id, handshake.tellsPosition);
}

void WebSocketPeer::startDelivery(QWebSocket* socket, const QString& id, bool tellsPosition)
{
    // A peer that tells its position gets nothing before it: the mark kept
    // for its id may have been moved by another device that claimed the id
    // while it was away, and what the peer lacks is what it says it lacks.
    if (tellsPosition)
        delivery.receiverDown(id);
    else
        delivery.receiverUp(id);
    const QPointer<QWebSocket> guard(socket);
    vl::onFinished(SyncDataReceiver::positionOf(id), this, [this, guard, id](QFuture<qint64> done) {
        // The position is read asynchronously, and by then the connection may be gone or replaced.
        // It is sent only over the socket it was requested for.
        const auto peer = peers.constFind(id);
        if (!guard || peer == peers.constEnd() || peer->socket != guard.data())
            return;
        sendText(guard.data(), serialize(messageBuilder.position(id, done.result())));
    });
}

void WebSocketPeer::onPosition(QWebSocket* socket, const QJsonObject& message)
{
    const QString from = text(message, FromKey);
    const auto peer = peers.constFind(from);
    // A position counts only if it is addressed to this terminal and comes over the socket
    // registered for its sender, so one device does not move the mark of another.
    if (text(message, ToKey) != selfId || peer == peers.constEnd() || peer->socket != socket)
        return;
    const QJsonValue upTo = message.value(UpToKey);
    // The limit of 9.0e15 lies below 2^53, so a whole number under it is exact in a double and
    // fits qint64. For example, 12 is taken as 12, while 12.5, -1 and null all lead to
    // receiverHoldsNothing.
    const double value = upTo.toDouble(-1);
    // A peer with no position of this outbox (null, or a value that is not
    // one) gets all of it: its stored mark may have been moved by a device
    // that claimed its id, and what it holds is not known.
    if (upTo.isDouble() && value >= 0 && value < 9.0e15 && value == std::floor(value))
        delivery.receiverAt(from, qint64(value));
    else
        delivery.receiverHoldsNothing(from);
}

void WebSocketPeer::registerClient(QWebSocket* socket, const Handshake& handshake)
{
    const QString& id = handshake.from;
    // A known id is let in even at the limit, because its entry is replaced and the number of
    // devices stays the same.
    if (!clients.contains(id) && peers.size() + clients.size() >= connectionLimit()) {
        logRefusal("\"too many devices\"");
        dropSocket(socket);
        return;
    }
    clients.insert(id, socket);
    VL_LOG_DEBUG("[SYNC][WEBSOCKET] op=registered type=client id=", id, " total=", clients.size());
    LocalDevice device;
    device.name = handshake.terminalName;
    device.uuid = id;
    device.type = handshake.longName;
    device.terminalUserId = -1;
    device.lastHeartbeat = nowSeconds();
    device.online = true;
    clientDevices.insert(id, device);
    emit heartbitDevice(device);
    disconnect(socket, &QWebSocket::textMessageReceived, nullptr, nullptr);
    connect(socket, &QWebSocket::textMessageReceived, this, &WebSocketPeer::onIncomingMessage, Qt::UniqueConnection);
    // From here on the end of this socket goes to onClientDisconnected, which searches clients
    // instead of peers.
    disconnect(socket, &QWebSocket::disconnected, nullptr, nullptr);
    connect(socket, &QWebSocket::disconnected, this, &WebSocketPeer::onClientDisconnected);
    emit connectedChanged();
    // On a terminal that is not master, the client is registered but gets no deliveries until
    // updateClientDelivery runs on a change of role.
    if (isMaster)
        delivery.receiverUp(id);
}

void WebSocketPeer::onIncomingMessage(QString message)
{
    auto* socket = qobject_cast<QWebSocket*>(sender());
    const std::optional<QJsonObject> parsed = parse(message);
    if (!parsed)
        return;
    const QJsonObject& obj = *parsed;
    const QString from = text(obj, FromKey);
    // The handler makes the same checks, but heartbeats, positions and answers passed on to others
    // do not reach it, so they are needed here too.
    if (from == selfId || !LanIdentity::isValidSenderId(from) || text(obj, RequestIdKey).size() > MaxRequestIdLength)
        return;
    // Any valid message is a sign of life, not just a heartbeat, so this comes before the
    // heartbeat returns.
    noteClientAlive(socket, from);
    const QString cmd = text(obj, CmdKey);
    if (cmd == CmdHeartbeat)
        return;
    const QString type = text(obj, TypeKey);
    if (type == Position) {
        onPosition(socket, obj);
        return;
    }
    if (type == Response) {
        const QString to = text(obj, ToKey);
        if (to == selfId) {
            handler.handleIncoming(obj);
        } else {
            // An answer meant for another device is passed on to a peer with that id, but not back
            // over the socket it came from. If no such peer is connected, it is dropped.
            const auto peer = peers.constFind(to);
            if (peer != peers.constEnd() && peer->socket != socket)
                sendText(peer->socket, serialize(obj));
        }
        // Once the answer has been acted on: the log's write is not on its way.
        VL_LOG_DEBUG("[SYNC][WEBSOCKET] response received, request_id=", text(obj, RequestIdKey),
                     " cmd=", cmd.left(MaxRequestIdLength));
        return;
    }
    if (type != Request)
        return;

    const QString requestId = text(obj, RequestIdKey);
    // This is decided before the handler receives the request: asked afterwards, seenSync could
    // already know the id and nothing would be relayed. Data that the receiver would refuse is not
    // passed on either.
    const bool relay = isMaster && cmd == CmdSync && !requestId.isEmpty() && !handler.seenSync(requestId)
        && SyncDataReceiver::refusalOf(obj.value(PayloadKey).toObject().value(DataKey)).isEmpty();
    handler.handleIncoming(obj);
    if (!relay)
        return;
    // The master passes a change on once: a client's to every peer and every
    // other client, a peer's to the clients (the peers have it from the peer).
    bool fromClient = false;
    // The origin is judged by the socket, not by the sender id written in the message.
    for (QWebSocket* client : std::as_const(clients))
        fromClient = fromClient || client == socket;
    // The text is relayed as it was received, so the request id and the sender stay those of the
    // origin.
    if (fromClient) {
        for (const PeerInfo& peer : std::as_const(peers)) {
            if (peer.socket != socket)
                sendText(peer.socket, message);
        }
    }
    for (QWebSocket* client : std::as_const(clients)) {
        if (client != socket)
            sendText(client, message);
    }
}

void WebSocketPeer::sendToDevice(const QJsonObject& obj, const QString& to)
{
    if (to.isEmpty())
        return;
    const QString text = serialize(obj);
    // Peers are searched before clients. An id found in neither, such as a device that left while
    // its answer was being prepared, gets nothing.
    const auto peer = peers.constFind(to);
    if (peer != peers.constEnd()) {
        sendText(peer->socket, text);
        return;
    }
    const auto client = clients.constFind(to);
    if (client != clients.constEnd())
        sendText(client.value(), text);
}

void WebSocketPeer::broadcastToAll(const QJsonObject& obj)
{
    if (!isMaster)
        return;
    const QString text = serialize(obj);
    for (const PeerInfo& peer : std::as_const(peers))
        sendText(peer.socket, text);
    for (QWebSocket* client : std::as_const(clients))
        sendText(client, text);
}

bool WebSocketPeer::sendBatch(const QString& receiver, const QString& batchId, const QJsonObject& data)
{
    QWebSocket* socket = nullptr;
    const auto peer = peers.constFind(receiver);
    if (peer != peers.constEnd())
        socket = peer->socket;
    else if (isMaster)
        socket = clients.value(receiver);
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return false;
    const PeerDelivery::Span span = delivery.span(receiver);
    // The larger of the two is what the receiver holds after writing: after=40 and lastId=45 give
    // 45, while after=40 and lastId=0 give 40, so the position does not fall back.
    sendText(socket, serialize(messageBuilder.syncRequest(data, batchId, qMax(span.after, span.lastId))));
    // True does not mean that the batch was written; that is learned from the answer, through
    // onAnswered.
    return true;
}

void WebSocketPeer::onAnswered(QString requestId, QString from, bool ok, bool refused)
{
    delivery.answered(from, requestId, ok, refused);
}

void WebSocketPeer::publish(QList<Sync> syncs)
{
    pendingRows += syncs;
    // Without a debounce the rows go out in the turn that announced them.
    if (timings.debounceMs <= 0) {
        debounceTimer.stop();
        debouncePublish();
        return;
    }
    // Each call restarts the timer, so the rows leave debounceMs after the last change: with 100
    // ms and changes at 0, 60 and 120, they go together at 220.
    debounceTimer.start(timings.debounceMs);
}

void WebSocketPeer::debouncePublish()
{
    // The list is emptied before the rows are offered, so rows published meanwhile start a new one
    // and none is offered twice.
    delivery.offer(std::exchange(pendingRows, {}));
}

void WebSocketPeer::onPeerDisconnected()
{
    auto* socket = qobject_cast<QWebSocket*>(sender());
    if (!socket)
        return;
    outsideFlush(socket, [this](QWebSocket* lost) { peerLost(lost); });
}

void WebSocketPeer::outsideFlush(QWebSocket* socket, const std::function<void(QWebSocket*)>& handle)
{
    // Outside a flush the loss is handled at once. During one it is queued to this object, and
    // skipped if the socket has been deleted by then.
    if (!flushing) {
        handle(socket);
        return;
    }
    const QPointer<QWebSocket> guard(socket);
    QMetaObject::invokeMethod(
        this, [guard, handle] {
            if (guard)
                handle(guard.data());
        },
        Qt::QueuedConnection);
}

void WebSocketPeer::peerLost(QWebSocket* socket)
{
    pendingSockets.remove(socket);
    QString lostId;
    // Sockets that never registered end here as well; no id is found for them, and only the
    // cleanup below applies.
    for (auto it = peers.begin(); it != peers.end(); ++it) {
        if (it->socket == socket) {
            lostId = it.key();
            break;
        }
    }
    if (!lostId.isEmpty()) {
        // A copy, because the entry is removed further down while its host and port are still
        // needed.
        const PeerInfo lost = peers.value(lostId);
        VL_LOG_DEBUG("[SYNC][WEBSOCKET] op=disconnected type=peer id=", lostId,
                     " terminalUserId=", lost.terminalUserId);
        emit deviceDisconnected(lostId);
        delivery.receiverDown(lostId);
        handler.forgetRequester(lostId);
        // isMaster still holds the role from before this loss, since the new choice is made below.
        // A terminal that has just lost its master therefore schedules a reconnect to it.
        if (!isMaster && running) {
            // A peer whose port is unknown is tried on the port this terminal itself listens on.
            const quint16 target = lost.port != 0 ? lost.port : port;
            reconnectTargets.insert(lostId, ReconnectTarget{lost.host, target});
            if (!reconnectTimer.isActive())
                reconnectTimer.start(timings.reconnectMs);
            VL_LOG_DEBUG("[SYNC][WEBSOCKET] op=schedule_reconnect id=", lostId, " host=", lost.host,
                         " port=", target);
        }
        peers.remove(lostId);
    }
    disconnect(socket, nullptr, this, nullptr);
    socket->deleteLater();
    // The choice comes after the removal, so the lost peer is no longer a candidate.
    recalculateMaster();
    if (!isConnect())
        emit connectedChanged();
}

void WebSocketPeer::noteClientAlive(QWebSocket* socket, const QString& id)
{
    // Only the socket registered for this id counts. Peers are not found here; their sign of life
    // is the pong.
    if (!socket || clients.value(id) != socket)
        return;
    const auto device = clientDevices.find(id);
    if (device == clientDevices.end())
        return;
    device->lastHeartbeat = nowSeconds();
    emit heartbitDevice(*device);
}

void WebSocketPeer::onClientDisconnected()
{
    auto* socket = qobject_cast<QWebSocket*>(sender());
    if (!socket)
        return;
    outsideFlush(socket, [this](QWebSocket* lost) { clientLost(lost); });
}

void WebSocketPeer::clientLost(QWebSocket* socket)
{
    for (auto it = clients.begin(); it != clients.end(); ++it) {
        if (it.value() == socket) {
            // The id is copied because erasing the entry ends the life of the key, which is used
            // several times afterwards.
            const QString id = it.key();
            VL_LOG_DEBUG("[SYNC][WEBSOCKET] op=disconnected type=client id=", id);
            clients.erase(it);
            clientDevices.remove(id);
            delivery.receiverDown(id);
            handler.forgetRequester(id);
            emit deviceDisconnected(id);
            break;
        }
    }
    // A socket that no entry points to any more is only released, without reporting a lost device.
    disconnect(socket, nullptr, this, nullptr);
    socket->deleteLater();
    if (!isConnect())
        emit connectedChanged();
}

void WebSocketPeer::pingAllPeers()
{
    // Sockets to close are collected first, since a disconnection handled during the loop would
    // remove entries from the registry being walked.
    QList<QWebSocket*> closing;
    for (auto it = peers.begin(); it != peers.end(); ++it) {
        // The count goes up at each tick and a pong sets it back to 0. Without answers, the ticks
        // at 1 and 2 send a ping and the one at 3 closes the connection.
        it->missedPings += 1;
        if (it->missedPings < 3) {
            it->socket->ping();
        } else {
            VL_LOG_DEBUG("[SYNC][WEBSOCKET] op=ping id=", it.key(), " status=closing");
            closing << it->socket;
        }
    }
    for (QWebSocket* socket : std::as_const(closing))
        socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
}

void WebSocketPeer::tryReconnect()
{
    if (reconnectTargets.isEmpty()) {
        reconnectTimer.stop();
        return;
    }
    for (auto it = reconnectTargets.constBegin(); it != reconnectTargets.constEnd(); ++it) {
        if (peers.contains(it.key()))
            continue;
        // An attempt still in its handshake is not doubled by the next tick.
        bool pending = false;
        for (const PendingSocket& socket : std::as_const(pendingSockets))
            pending = pending || (socket.outgoing && sameEndpoint(socket.host, socket.port, it->host, it->port));
        if (pending)
            continue;
        VL_LOG_DEBUG("[SYNC][WEBSOCKET] op=reconnect id=", it.key(), " host=", it->host, " port=", it->port);
        connectToPeer(it->host, it->port);
    }
    // A target stays until its id is registered, whichever side opened the connection, so a failed
    // attempt is repeated at the next tick.
    for (const QString& id : peers.keys())
        reconnectTargets.remove(id);
    if (reconnectTargets.isEmpty())
        reconnectTimer.stop();
}

void WebSocketPeer::updateClientDelivery()
{
    for (auto it = clients.constBegin(); it != clients.constEnd(); ++it) {
        // The clients remain connected when the role changes; only the deliveries to them are
        // started or stopped.
        if (isMaster)
            delivery.receiverUp(it.key());
        else
            delivery.receiverDown(it.key());
    }
}

void WebSocketPeer::recalculateMaster()
{
    // Clients are not candidates: the choice is between this terminal and its registered peers.
    QList<MasterElection::Candidate> others;
    for (auto it = peers.constBegin(); it != peers.constEnd(); ++it)
        others << MasterElection::Candidate{it.key(), it->terminalUserId};
    const MasterElection::Candidate winner =
        MasterElection::winner(MasterElection::Candidate{selfId, localTerminalUserId}, others);
    for (auto it = peers.begin(); it != peers.end(); ++it) {
        const bool peerIsMaster = it.key() == winner.id;
        // Only peers whose flag changes are reported, so a newcomer does not make the whole list
        // be announced again.
        if (it->device.isMaster == peerIsMaster)
            continue;
        it->device.isMaster = peerIsMaster;
        it->device.lastHeartbeat = nowSeconds();
        emit heartbitDevice(it->device);
    }
    const bool nowMaster = winner.id == selfId;
    // With the role unchanged, the steps below are skipped; masterChanged is sent only on a real
    // switch.
    if (nowMaster == isMaster)
        return;
    // Set before the signal and updateClientDelivery, which reads the new role.
    isMaster = nowMaster;
    VL_LOG_DEBUG("[SYNC][WEBSOCKET] op=master_changed is_master=", isMaster ? "true" : "false",
                 " localTerminalUserId=", localTerminalUserId, " winningId=", winner.terminalUserId);
    handler.setMasterMode(isMaster);
    emit masterChanged(isMaster);
    updateClientDelivery();
}
