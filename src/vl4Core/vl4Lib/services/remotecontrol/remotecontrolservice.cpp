/*
 * Runs a support session from the room request to the two channels and back down. start() posts
 * the request, onRoomsReply() checks the addresses in the answer and opens the event socket and
 * the video strategy, and the strategy's connected() starts the pacer. From then on each pacer
 * tick may lead through captureAndSendScreen() to the strategy, whose signals tell the pacer how
 * the frame fared. Input travels separately, between the event socket and the event manager. The
 * strategy is replaced for each session, while the event socket is made once and reopened.
 */
#include "services/remotecontrol/remotecontrolservice.h"

#include "appcore/appenv.h"
#include "config/remotecontrolconfig.h"
#include "services/remotecontrol/iconnectionstrategy.h"
#include "services/remotecontrol/remotesupporturls.h"
#include "services/remotecontrol/udpconnectionstrategy.h"
#include "services/remotecontrol/wsconnectionstrategy.h"
#include "utils/logmessage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

constexpr const char* LogFile = "remotecontrolservice";

// Looks the text up in the class's translation context, which a free function has to name itself.
QString text(const char* source)
{
    return QCoreApplication::translate("RemoteControlService", source);
}

} // namespace

RemoteControlService::RemoteControlService(AppEnv* env, QObject* parent)
    : IService(parent),
      m_env(env),
      m_eventManager({int(QEvent::MouseMove)})
{
    // These connections last as long as the service; those of the strategy are made anew in
    // connectVideo().
    connect(&m_pacer, &FpsRater::sendFrame, this, &RemoteControlService::captureAndSendScreen);
    connect(&m_eventManager, &EventManager::newEvent, this, &RemoteControlService::sendEvent);
    connect(&m_eventManager, &EventManager::serverEvent, this, &RemoteControlService::serverEvent);
    connect(&m_eventManager, &EventManager::remoteMouseMove, this, &RemoteControlService::remoteMouseMove);
}

RemoteControlService::~RemoteControlService()
{
    // No tick may ask for a frame while the rest is taken down.
    m_pacer.stop();
    if (m_targetWindow)
        m_targetWindow->removeEventFilter(&m_eventManager);
    // Deleted here, while the pacer and the other members still exist; left to the QObject parent,
    // it would go only after them.
    delete m_strategy;
    m_strategy = nullptr;
}

void RemoteControlService::run() {}

QWebSocket& RemoteControlService::eventSocket()
{
    // Made with the first session: a socket sets up TLS when it is made, which
    // a terminal that never calls support has no use for.
    if (!m_eventSocket) {
        m_eventSocket = std::make_unique<QWebSocket>(QString(), QWebSocketProtocol::Version13);
        QWebSocket* socket = m_eventSocket.get();
        // Connected only when the socket is made: as it is reused, connecting in each session
        // would run every slot several times per signal.
        connect(socket, &QWebSocket::connected, this, &RemoteControlService::onConnectedEvent);
        connect(socket, &QWebSocket::disconnected, this, &RemoteControlService::onDisconnectedEvent);
        connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                &RemoteControlService::onEventError);
        connect(socket, &QWebSocket::binaryMessageReceived, this, &RemoteControlService::eventRecived);
    }
    return *m_eventSocket;
}

void RemoteControlService::setTargetWindow(QQuickWindow* window)
{
    // The old window gives up the filter first, or its events would still reach the manager. The
    // pointer is a QPointer, so a window destroyed meanwhile reads as null and is skipped.
    if (m_targetWindow)
        m_targetWindow->removeEventFilter(&m_eventManager);
    m_targetWindow = window;
    m_eventManager.setTargetWindow(window);
    if (window)
        window->installEventFilter(&m_eventManager);
}

void RemoteControlService::setFrameGrabber(FrameGrabber grabber)
{
    m_grabber = std::move(grabber);
}

// The callers get here before they open a channel, so a failed attempt has nothing to close; the
// error text travels as the data of the status.
void RemoteControlService::failStart(const QString& error)
{
    emit changeStatus(QStringLiteral("error_start"), error);
}

void RemoteControlService::start()
{
    VL_LOG_AS(LogFile, 1, "[REMOTECONTROL] op=start status=begin");
    emit changeStatus(QStringLiteral("start"));

    const RemoteControlConfig config = m_env ? m_env->remoteControlConfig.value() : RemoteControlConfig();
    // Kept for the whole session, so the address check, the choice of strategy and the status
    // reports go by the same kind even if the configuration changes. Host and token are read again
    // when the reply comes.
    m_typeConnection = config.type_connection;
    const QUrl rooms(config.host + QStringLiteral("/rooms"), QUrl::TolerantMode);
    // Must come before the request is built, because the token goes into its header.
    if (!RemoteSupportUrls::mayCarryToken(rooms)) {
        const QString error = text("Сервер удаленной поддержки доступен только по защищенному соединению (https)");
        VL_LOG_AS(LogFile, 3, "[REMOTECONTROL] op=start status=error msg=", error);
        failStart(error);
        return;
    }
    QNetworkRequest request(rooms);
    request.setRawHeader("Authorization", "Bearer " + config.apiToken.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("type_connection"), config.type_connection}}).toJson(QJsonDocument::Compact);
    QNetworkReply* reply = m_network.post(request, body);
    // The service is the context object, so the lambda is not called once the service is gone.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onRoomsReply(reply); });
}

void RemoteControlService::onRoomsReply(QNetworkReply* reply)
{
    // The reply is still emitting finished(), so it can't be deleted directly; asking for it first
    // covers every return below.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        VL_LOG_AS(LogFile, 3, "[REMOTECONTROL] op=start status=error http-error=", reply->error(),
                  " msg=", reply->errorString());
        failStart(reply->errorString());
        return;
    }
    // A body that is not a JSON object gives an empty one. Its missing fields become empty
    // strings, the event URL is then just "/sender" with no host, and the check below refuses it.
    const QJsonObject room = QJsonDocument::fromJson(reply->readAll()).object();
    const RemoteControlConfig config = m_env ? m_env->remoteControlConfig.value() : RemoteControlConfig();
    const QUrl server(config.host, QUrl::TolerantMode);
    const QString events = room.value(QStringLiteral("ws_events")).toString();
    const QString video = room.value(QStringLiteral("ws_video")).toString();
    const QUrl eventsUrl(events + QStringLiteral("/sender"));
    const QUrl videoUrl(video + QStringLiteral("/sender"));

    // The channels carry the token and bring input: only on the server the
    // room was asked of, and only encrypted (but to a loopback address).
    const bool eventsOk = RemoteSupportUrls::sameServer(eventsUrl, server) && RemoteSupportUrls::mayCarryToken(eventsUrl);
    // Only a WebSocket session uses the video address of the reply. With UDP the frames go to the
    // configured host and port, so there is nothing to check.
    const bool videoOk = m_typeConnection != QLatin1String("websocket")
        || (RemoteSupportUrls::sameServer(videoUrl, server) && RemoteSupportUrls::mayCarryToken(videoUrl));
    if (!eventsOk || !videoOk) {
        const QString error = text("Сервер удаленной поддержки назвал каналы на другом адресе или без защиты");
        VL_LOG_AS(LogFile, 3, "[REMOTECONTROL] op=start status=error msg=", error);
        failStart(error);
        return;
    }

    // Kept as the server named it, without the "/sender" added for the check.
    m_videoUrl = video;
    m_sessionCode = room.value(QStringLiteral("code")).toString();
    QNetworkRequest request(eventsUrl);
    request.setRawHeader("Authorization", "Bearer " + config.apiToken.toUtf8());
    // Opening only begins here; success or failure arrives later through the socket's signals, and
    // the video does not wait for it.
    eventSocket().open(request);
    // With UDP, connected() fires inside this call, so "video_connected" is reported before
    // "wait_connect_receiver".
    connectVideo();
    // Cleared for each session, so that its first receiver is reported again.
    m_receiverVideoConnected = false;
    emit changeStatus(QStringLiteral("wait_connect_receiver"), m_sessionCode);
}

void RemoteControlService::connectVideo()
{
    if (m_strategy) {
        // Disconnecting comes before deletion because it is what sends the finish message of a UDP
        // channel; the destructor sends none.
        m_strategy->disconnectFromServer();
        delete m_strategy;
        m_strategy = nullptr;
    }
    if (m_typeConnection == QLatin1String("udp"))
        m_strategy = new UdpConnectionStrategy(this);
    else if (m_typeConnection == QLatin1String("websocket"))
        m_strategy = new WsConnectionStrategy(this);
    else
        return; // an unknown kind: the session runs without video
    const RemoteControlConfig config = m_env ? m_env->remoteControlConfig.value() : RemoteControlConfig();
    m_pacer.attachStrategy(m_strategy);
    m_strategy->configure(config.host, quint16(config.udp_port), config.apiToken, m_videoUrl, m_sessionCode);
    connect(m_strategy, &IConnectionStrategy::connected, this, &RemoteControlService::onConnectedVideo);
    connect(m_strategy, &IConnectionStrategy::disconnected, this, &RemoteControlService::onDisconnectedVideo);
    connect(m_strategy, &IConnectionStrategy::errorOccurred, this, &RemoteControlService::onConnectionVideoError);
    connect(m_strategy, &IConnectionStrategy::firstReceiverConnected, this,
            &RemoteControlService::onReceiverVideoConnected);
    // Must stay last: the UDP strategy emits connected() before this returns, and a connection
    // made later would miss it and leave the pacer stopped.
    m_strategy->connectToServer();
}

QImage RemoteControlService::grabFrame() const
{
    // A grabber that is set wins over the window, and works without one.
    if (m_grabber)
        return m_grabber();
    return m_targetWindow ? m_targetWindow->grabWindow() : QImage();
}

// Answers one request of the pacer. Every path that sends nothing has to call onFrameDropped():
// otherwise the frame would count as in flight until the third busy tick, which would slow the
// pace and lower the quality although the channel is not at fault. After sendImage() the
// strategy's own signals take over that duty.
void RemoteControlService::captureAndSendScreen(int quality)
{
    if ((!m_targetWindow && !m_grabber) || !m_strategy) {
        m_pacer.onFrameDropped();
        return;
    }
    QImage image = grabFrame();
    if (image.isNull()) {
        m_pacer.onFrameDropped();
        return;
    }
    const QByteArray jpeg = encodeFrame(std::move(image), quality);
    if (jpeg.isEmpty()) {
        m_pacer.onFrameDropped();
        return;
    }
    m_strategy->sendImage(jpeg);
}

QByteArray RemoteControlService::encodeFrame(QImage image, int quality)
{
    // A 1920 × 1080 picture becomes 1280 × 720; one of 1280 or less is left as it is, never
    // enlarged.
    if (image.width() > MaxFrameWidth)
        image = image.scaledToWidth(MaxFrameWidth, Qt::FastTransformation);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Returns a fresh empty array, so a partly written JPEG can't be taken for a frame.
    if (!image.save(&buffer, "JPG", quality))
        return QByteArray();
    return jpeg;
}

void RemoteControlService::sendEvent(QEvent* event)
{
    // Events that come before the socket is open, or after it closed, are dropped and not kept for
    // later.
    if (!m_targetWindow || !m_eventSocket || !m_eventSocket->isValid())
        return;
    const QJsonObject object = EventFactory::eventToJson(event, m_targetWindow->size());
    m_eventSocket->sendBinaryMessage(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

// A message that is not a JSON object reaches the manager as an empty object.
void RemoteControlService::eventRecived(QByteArray message)
{
    // The event socket is the session's own server (checked when it opened).
    m_eventManager.handleRemoteEvent(QJsonDocument::fromJson(message).object());
}

void RemoteControlService::serverEvent(EventFactory::EventSource e)
{
    // The event channel's word on video receivers counts only for WebSocket video. With UDP the
    // server's "PLAY" datagram reports the receiver through onReceiverVideoConnected(), and
    // passing on both would report it twice.
    const bool websocketVideo = m_typeConnection == QLatin1String("websocket");
    switch (e) {
    case EventFactory::VideoReceiverConnected:
        if (websocketVideo)
            emit changeStatus(QStringLiteral("video_receiver_connected"));
        break;
    case EventFactory::VideoReceiverDisconnected:
    case EventFactory::VideoReceiverLost:
        if (websocketVideo)
            emit changeStatus(QStringLiteral("video_receiver_disconnected"));
        break;
    case EventFactory::EventReceiverConnected: emit changeStatus(QStringLiteral("event_receiver_connected")); break;
    case EventFactory::EventReceiverDisconnected:
        emit changeStatus(QStringLiteral("event_receiver_disconnected"));
        break;
    }
}

void RemoteControlService::onReceiverVideoConnected()
{
    // The UDP strategy emits once for each "PLAY" datagram, so repeats within a session stop here.
    if (m_receiverVideoConnected)
        return;
    m_receiverVideoConnected = true;
    emit changeStatus(QStringLiteral("video_receiver_connected"));
}

void RemoteControlService::onConnectedVideo()
{
    // Each connection starts again at 33 ms and quality 90, and the pacer already runs when
    // listeners hear of the status.
    m_pacer.start();
    VL_LOG_AS(LogFile, 0, "[REMOTECONTROL] op=connectVideo status=ok");
    emit changeStatus(QStringLiteral("video_connected"));
}

void RemoteControlService::onDisconnectedVideo()
{
    VL_LOG_AS(LogFile, 0, "[REMOTECONTROL] op=disconnectVideo status=ok");
    emit changeStatus(QStringLiteral("video_disconnected"));
}

void RemoteControlService::onConnectionVideoError(QString error)
{
    VL_LOG_AS(LogFile, 3, "[REMOTECONTROL] op=connectVideo status=error type=", m_typeConnection, " msg=", error);
}

void RemoteControlService::onConnectedEvent()
{
    m_isConnected = true;
    emit isConnectedChanged();
    emit changeStatus(QStringLiteral("event_connected"));
}

void RemoteControlService::onDisconnectedEvent()
{
    m_isConnected = false;
    emit isConnectedChanged();
    emit changeStatus(QStringLiteral("event_disconnected"));
    VL_LOG_AS(LogFile, 0, "[REMOTECONTROL] op=disconnectEvent status=ok");
}

void RemoteControlService::onEventError(QAbstractSocket::SocketError error)
{
    // Without the event channel no more frames are asked for. The strategy itself stays until
    // stop() or the next connectVideo() removes it.
    m_pacer.stop();
    if (m_eventSocket && m_eventSocket->isValid())
        m_eventSocket->close(QWebSocketProtocol::CloseCodeNormal, QString());
    VL_LOG_AS(LogFile, 0, "[REMOTECONTROL] op=eventSocket status=error socket-error=", error);
}

// Can be called with no session open: the socket and the strategy are each checked first. The
// socket object is kept for the next session.
void RemoteControlService::stop()
{
    VL_LOG_AS(LogFile, 1, "[REMOTECONTROL] op=stop status=begin");
    emit changeStatus(QStringLiteral("stop"));
    m_pacer.stop();
    if (m_eventSocket)
        m_eventSocket->close(QWebSocketProtocol::CloseCodeNormal, QString());
    if (m_strategy) {
        // With UDP this blocks until the frame being sent is out, so the finish message comes
        // after it.
        m_strategy->disconnectFromServer();
        delete m_strategy;
        m_strategy = nullptr;
    }
}
