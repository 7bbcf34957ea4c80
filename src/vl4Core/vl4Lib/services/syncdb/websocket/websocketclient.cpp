#include "services/syncdb/websocket/websocketclient.h"

#include "appcore/appenv.h"
#include "services/syncdb/websocket/localsyncwsmessage.h"
#include "utils/gunzip.h"
#include "utils/logmessage.h"

#include <QCoreApplication>
#include <QUrl>

#include <utility>

using namespace LocalSyncWsMessage;

WebSocketClient::WebSocketClient(AppEnv* env, LogicService* logic, QObject* parent)
    : ILocalSyncDbService(parent),
      env(env),
      handler(env, logic),
      messageBuilder(env),
      delivery([this](const QString&, const QString& batchId, const QJsonObject& data) {
          if (!isConnect())
              return false;
          sendMessage(messageBuilder.syncRequest(data, batchId));
          return true;
      }),
      socket(QString(), QWebSocketProtocol::VersionLatest)
{
    debounceTimer.setSingleShot(true);
    connectTimeoutTimer.setSingleShot(true);
    connect(&debounceTimer, &QTimer::timeout, this, &WebSocketClient::debouncePublish);
    connect(&env->syncModel, &SyncModel::inserted, this, &WebSocketClient::publish);
    connect(&handler, &WebSocketIOHandler::firstSyncFinished, this, &WebSocketClient::firstSyncFinished);
    connect(&handler, &WebSocketIOHandler::syncFinished, this, &WebSocketClient::syncFinished);
    connect(&handler, &WebSocketIOHandler::tableSynced, this, &WebSocketClient::tableSynced);
    connect(&handler, &WebSocketIOHandler::tableSyncing, this, &WebSocketClient::tableSyncing);
    connect(&handler, &WebSocketIOHandler::updateEnvEntity, this, &WebSocketClient::updateEnvEntity);
    connect(&handler, &WebSocketIOHandler::flowResult, this, [this](const QJsonObject& obj) {
        pendingFlows.remove(text(obj, RequestIdKey));
        emit flowResult(obj);
    });
    connect(&handler, &WebSocketIOHandler::writeFailed, this, [this](const QString& table, const QString& message) {
        emit connectionError(message, table);
    });
    connect(&socket, &QWebSocket::textMessageReceived, this, [this](const QString& message) {
        handler.handleIncoming(message);
    });
    connect(&socket, &QWebSocket::binaryMessageReceived, this, &WebSocketClient::onBinaryMessageReceived);
    connect(&handler, &WebSocketIOHandler::sendJson, this,
            [this](const QJsonObject& obj, const QString& to) { sendMessage(obj, to); });
    connect(&handler, &WebSocketIOHandler::answered, this, &WebSocketClient::onAnswered);
    connect(&socket, &QWebSocket::connected, this, &WebSocketClient::onConnected);
    connect(&socket, &QWebSocket::disconnected, this, &WebSocketClient::onDisconnected);
    connect(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            &WebSocketClient::onSocketError);
    connect(&socket, &QWebSocket::pong, this, [this](quint64, const QByteArray&) { missedPongs = 0; });
    connect(&heartbeatTimer, &QTimer::timeout, this, &WebSocketClient::heartbeatTimeout);
    connect(&reconnectTimer, &QTimer::timeout, this, &WebSocketClient::tryConnect);
    connect(&connectTimeoutTimer, &QTimer::timeout, this, &WebSocketClient::onConnectionTimeout);
    setTimings(timings);
}

WebSocketClient::~WebSocketClient()
{
    stop();
}

void WebSocketClient::setTimings(const LocalSyncTimings& value)
{
    timings = value;
    debounceTimer.setInterval(timings.debounceMs);
    heartbeatTimer.setInterval(timings.heartbeatMs);
    reconnectTimer.setInterval(timings.reconnectMs);
    connectTimeoutTimer.setInterval(timings.connectTimeoutMs);
    delivery.setRetryInterval(timings.deliveryRetryMs);
    delivery.setResendInterval(timings.deliveryResendMs);
}

bool WebSocketClient::isConnect()
{
    return socket.state() == QAbstractSocket::ConnectedState;
}

void WebSocketClient::run()
{
    stopping = false;
    if (isConnect())
        return;
    connectTimeoutTimer.start();
    tryConnect();
}

void WebSocketClient::stop()
{
    stopping = true;
    reconnectTimer.stop();
    heartbeatTimer.stop();
    connectTimeoutTimer.stop();
    delivery.receiverDown(HostReceiver);
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.close(QWebSocketProtocol::CloseCodeNormal, QString());
    else
        stopping = false;
}

void WebSocketClient::tryConnect()
{
    VL_LOG_DEBUG("[SYNCDB] op=tryConnect status=start");
    const QAbstractSocket::SocketState state = socket.state();
    if (state == QAbstractSocket::ConnectingState || state == QAbstractSocket::ConnectedState
        || state == QAbstractSocket::ClosingState)
        return;
    const WaiterConfig config = env->waiterConfig.value();
    if (config.host_ip.isEmpty())
        return;
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(config.host_ip);
    url.setPort(config.port);
    // Each attempt has its deadline: an upgrade the host never answers is
    // given up and tried again, not waited for.
    connectTimeoutTimer.start();
    socket.open(url);
}

void WebSocketClient::onConnected()
{
    missedPongs = 0;
    heartbeatTimer.start();
    reconnectTimer.stop();
    connectTimeoutTimer.stop();
    VL_LOG_DEBUG("[SYNCDB] op=connect status=ok");
    sendMessage(messageBuilder.clientHandshake());
    emit connectedChanged();
    resendPendingFlows();
    delivery.receiverUp(HostReceiver);
}

void WebSocketClient::onDisconnected()
{
    delivery.receiverDown(HostReceiver);
    if (stopping) {
        stopping = false;
        return;
    }
    heartbeatTimer.stop();
    reconnectTimer.stop();
    reconnectTimer.start();
    VL_LOG_DEBUG("[SYNCDB] op=disconnect status=ok");
    emit connectedChanged();
}

void WebSocketClient::onConnectionTimeout()
{
    if (isConnect())
        return;
    VL_LOG_CRITICAL("[SYNCDB] op=connect status=error reason=timeout");
    socket.abort();
    if (!stopping && !reconnectTimer.isActive())
        reconnectTimer.start();
    const WaiterConfig config = env->waiterConfig.value();
    emit connectionError(QCoreApplication::translate("WebSocketClient", "Превышено время ожидание подключения к:"),
                         QStringLiteral("%1:%2").arg(config.host_ip).arg(config.port));
}

void WebSocketClient::onSocketError(QAbstractSocket::SocketError error)
{
    VL_LOG_CRITICAL("[SYNCDB] op=connect status=error socket-error=", error, " msg=", socket.errorString());
    emit connectionError(socket.errorString(), QString());
    // A failed attempt that never connected reports no disconnection: keep trying.
    if (!stopping && !isConnect() && !reconnectTimer.isActive())
        reconnectTimer.start();
}

void WebSocketClient::heartbeatTimeout()
{
    if (!isConnect())
        return;
    // A host that has not answered a ping for three heartbeats is gone (a
    // dead path keeps a TCP connection open for many minutes): drop the
    // connection and reconnect.
    if (++missedPongs >= MissedPongsBeforeLost) {
        VL_LOG_CRITICAL("[SYNCDB] op=heartbeat status=error reason=\"host silent\"");
        socket.abort();
        return;
    }
    socket.ping();
    sendMessage(messageBuilder.heartbeatRequest());
}

void WebSocketClient::publish(QList<Sync> syncs)
{
    pendingRows += syncs;
    debounceTimer.start();
}

void WebSocketClient::debouncePublish()
{
    delivery.offer(std::exchange(pendingRows, {}));
}

QString WebSocketClient::sendRunFlow(const QString& flowName, const QJsonObject& args)
{
    const QJsonObject request = messageBuilder.runFlowRequest(flowName, args);
    const QString requestId = text(request, RequestIdKey);
    PendingFlow pending{request, {}};
    pending.age.start();
    pendingFlows.insert(requestId, pending);
    sendMessage(request);
    return requestId;
}

void WebSocketClient::resendPendingFlows()
{
    for (auto it = pendingFlows.begin(); it != pendingFlows.end();) {
        if (it->age.elapsed() > FlowAnswerWaitMs) {
            it = pendingFlows.erase(it); // the caller has had its answer ("unavailable")
            continue;
        }
        sendMessage(it->request);
        ++it;
    }
}

void WebSocketClient::onAnswered(QString requestId, QString from, bool ok, bool refused)
{
    Q_UNUSED(from)
    delivery.answered(HostReceiver, requestId, ok, refused);
}

void WebSocketClient::sendMessage(const QJsonObject& obj, const QString& to)
{
    Q_UNUSED(to)
    if (!isConnect())
        return;
    socket.sendTextMessage(serialize(obj));
    socket.flush();
}

void WebSocketClient::onBinaryMessageReceived(QByteArray data)
{
    const QByteArray inflated = gunzip(data);
    if (inflated.isEmpty())
        return;
    handler.handleIncoming(QString::fromUtf8(inflated));
}
