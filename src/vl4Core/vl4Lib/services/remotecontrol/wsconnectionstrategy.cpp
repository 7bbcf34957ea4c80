#include "services/remotecontrol/wsconnectionstrategy.h"

#include "services/remotecontrol/remotesupporturls.h"

#include <QCoreApplication>
#include <QNetworkRequest>
#include <QUrl>

WsConnectionStrategy::WsConnectionStrategy(QObject* parent)
    : IConnectionStrategy(parent), m_socket(QString(), QWebSocketProtocol::Version13)
{
    connect(&m_socket, &QWebSocket::connected, this, &WsConnectionStrategy::onConnected);
    connect(&m_socket, &QWebSocket::disconnected, this, &WsConnectionStrategy::onDisconnected);
    connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            &WsConnectionStrategy::onError);
}

void WsConnectionStrategy::configure(const QString& serverUrl, quint16, const QString& apiToken,
                                     const QString& videoUrl, const QString&)
{
    m_serverUrl = serverUrl;
    m_apiToken = apiToken;
    m_videoUrl = videoUrl;
}

void WsConnectionStrategy::connectToServer()
{
    if (m_serverUrl.isEmpty())
        return;
    const QUrl url(m_videoUrl + QStringLiteral("/sender"));
    if (!RemoteSupportUrls::mayCarryToken(url)) {
        emit errorOccurred(QCoreApplication::translate(
            "RemoteControlService", "Видеоканал не защищен: токен передается только по защищенному соединению"));
        return;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + m_apiToken.toUtf8());
    m_socket.open(request);
}

void WsConnectionStrategy::sendImage(const QByteArray& jpeg)
{
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
        emit imageDropped();
        return;
    }
    m_socket.sendBinaryMessage(jpeg);
    emit imageSent();
}

void WsConnectionStrategy::disconnectFromServer()
{
    m_socket.close(QWebSocketProtocol::CloseCodeNormal, QString());
    m_active = false;
}

void WsConnectionStrategy::onConnected()
{
    m_active = true;
    emit connected();
}

void WsConnectionStrategy::onDisconnected()
{
    m_active = false;
    emit disconnected();
}

void WsConnectionStrategy::onError(QAbstractSocket::SocketError)
{
    emit errorOccurred(m_socket.errorString());
}
