#pragma once

#include "entities/sync.h"
#include "services/syncdb/ilocalsyncdbservice.h"
#include "services/syncdb/localsynctimings.h"
#include "services/syncdb/peerdelivery.h"
#include "services/syncdb/websocket/websocketiohandler.h"
#include "services/syncdb/websocket/websocketmessagebuilder.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QTimer>
#include <QWebSocket>

class AppEnv;
class LogicService;

// The client side of the local WebSocket protocol: one connection from a
// waiter device to the host terminal of "waiter-config" ("host_ip", "port"),
// kept open with reconnection and a heartbeat request and ping (a host that
// answers no ping for three heartbeats is dropped and called again; each
// attempt to connect has the connection time-out). The device announces
// itself with a handshake of role "client", sends the rows of its outbox to
// the host (PeerDelivery, receiver "host"), sends "runFlow" requests, and
// hands everything it receives to its request handler.
//
// Nothing is dropped: outbox rows the host has not stored go again after a
// reconnection, and a "runFlow" request that was not answered is sent again,
// under its own request id (the host never runs it twice), when the link is
// back, as long as the caller still waits for it.
class WebSocketClient : public ILocalSyncDbService
{
    Q_OBJECT
public:
    static inline const QString HostReceiver = QStringLiteral("host");
    // How long a caller waits for a flow's answer (see RemoteDispatcher).
    static constexpr int FlowAnswerWaitMs = 30000;
    // Heartbeats without a pong after which the host counts as gone.
    static constexpr int MissedPongsBeforeLost = 3;

    WebSocketClient(AppEnv* env, LogicService* logic, QObject* parent = nullptr);
    ~WebSocketClient() override;

    void setTimings(const LocalSyncTimings& timings);
    bool isConnect() override;
    QString sendRunFlow(const QString& flowName, const QJsonObject& args) override;
    WebSocketIOHandler& requestHandler() { return handler; }

signals:
    void connectionError(QString title, QString message);

public slots:
    void run() override;
    void stop() override;
    void publish(QList<Sync> syncs);
    void debouncePublish();

private slots:
    void onConnected();
    void onDisconnected();
    void tryConnect();
    void heartbeatTimeout();
    void onConnectionTimeout();
    void onBinaryMessageReceived(QByteArray data);
    void onSocketError(QAbstractSocket::SocketError error);
    void onAnswered(QString requestId, QString from, bool ok, bool refused);

private:
    struct PendingFlow
    {
        QJsonObject request;
        QElapsedTimer age;
    };

    void sendMessage(const QJsonObject& obj, const QString& to = QString());
    void resendPendingFlows();

    AppEnv* env;
    LocalSyncTimings timings;
    WebSocketIOHandler handler;
    WebSocketMessageBuilder messageBuilder;
    PeerDelivery delivery;
    QTimer debounceTimer;
    QList<Sync> pendingRows; // announced outbox rows waiting for the debounce
    QWebSocket socket;
    QTimer heartbeatTimer;
    QTimer reconnectTimer;
    QTimer connectTimeoutTimer;
    QHash<QString, PendingFlow> pendingFlows;
    // Heartbeats since the host last answered a ping.
    int missedPongs = 0;
    bool stopping = false;
};
