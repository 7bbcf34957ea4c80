#pragma once

#include "appcore/iservice.h"
#include "services/remotecontrol/eventfactory.h"
#include "services/remotecontrol/eventmanager.h"
#include "services/remotecontrol/fpsrater.h"

#include <QAbstractSocket>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPoint>
#include <QPointer>
#include <QQuickWindow>
#include <QVariant>
#include <QWebSocket>

#include <functional>
#include <memory>

class AppEnv;
class IConnectionStrategy;
class QNetworkReply;

// Remote support: a support operator sees the terminal's screen and drives
// it from afar.
//
// start() asks the remote-support server of "remote-control-config" for a
// room (POST host + "/rooms" with the token); the reply names the event
// channel (a WebSocket that brings the operator's input) and the video
// channel (UDP datagrams or a WebSocket that carries the JPEG frames), and
// the session code to give the operator. The frame pacer asks for frames
// while the video is connected; the event manager applies the input to the
// target window. Every step is reported through changeStatus.
//
// A session starts only through start(), which only the user's action on this
// terminal calls: run() does nothing and nothing else starts one. The token
// goes only over https/wss (plain http/ws only to a loopback address, for
// tests), and the channels must be on the configured server's host: input,
// video control and "PLAY" are taken from that server only.
class RemoteControlService : public IService
{
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
public:
    static constexpr int MaxFrameWidth = 1280;
    // The picture of a frame; replaceable for tests (default: the target window's content).
    using FrameGrabber = std::function<QImage()>;

    explicit RemoteControlService(AppEnv* env, QObject* parent = nullptr);
    ~RemoteControlService() override;

    bool isConnected() const { return m_isConnected; }
    QString sessionCode() const { return m_sessionCode; }
    QString typeConnection() const { return m_typeConnection; }
    IConnectionStrategy* strategy() const { return m_strategy; }
    FpsRater& pacer() { return m_pacer; }
    EventManager& events() { return m_eventManager; }

    // The window that is captured and receives the operator's input (its
    // local mouse moves go back to the operator).
    void setTargetWindow(QQuickWindow* window);
    void setFrameGrabber(FrameGrabber grabber);

    // A frame as it is sent: at most MaxFrameWidth wide (wider pictures are
    // scaled down with the fast filter, keeping their proportions), JPEG at
    // the quality; empty when the picture cannot be encoded.
    static QByteArray encodeFrame(QImage image, int quality);

signals:
    void isConnectedChanged();
    void remoteMouseMove(QPoint p);
    void changeStatus(QString status, QVariant data = QVariant());

public slots:
    void run() override;
    // Starts a session (the user's action).
    void start();
    void stop() override;

private slots:
    void onConnectionVideoError(QString error);
    void onReceiverVideoConnected();
    void onConnectedVideo();
    void onDisconnectedVideo();
    void onConnectedEvent();
    void onDisconnectedEvent();
    void onEventError(QAbstractSocket::SocketError error);
    void captureAndSendScreen(int quality);
    void eventRecived(QByteArray message);
    void sendEvent(QEvent* event);
    void serverEvent(EventFactory::EventSource e);

private:
    void onRoomsReply(QNetworkReply* reply);
    void connectVideo();
    void failStart(const QString& text);
    QImage grabFrame() const;
    QWebSocket& eventSocket();

    AppEnv* m_env;
    QPointer<QQuickWindow> m_targetWindow;
    IConnectionStrategy* m_strategy = nullptr;
    QString m_typeConnection;
    // The operator's input; made by eventSocket() when a session first opens it.
    std::unique_ptr<QWebSocket> m_eventSocket;
    bool m_isConnected = false;
    EventManager m_eventManager;
    QNetworkAccessManager m_network;
    FpsRater m_pacer;
    QString m_sessionCode;
    QString m_videoUrl;
    bool m_receiverVideoConnected = false;
    FrameGrabber m_grabber;
};
