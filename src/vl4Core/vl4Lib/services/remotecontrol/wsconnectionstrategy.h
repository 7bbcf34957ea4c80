#pragma once

#include "services/remotecontrol/iconnectionstrategy.h"

#include <QAbstractSocket>
#include <QWebSocket>

// The WebSocket video channel: opens the room's video URL + "/sender" with
// the session's token ("Authorization: Bearer ...") and sends each frame as
// one binary message. A frame offered while the socket is not connected is
// dropped. The token never goes over plain ws except to a loopback address.
class WsConnectionStrategy : public IConnectionStrategy
{
    Q_OBJECT
public:
    explicit WsConnectionStrategy(QObject* parent = nullptr);

    void configure(const QString& serverUrl, quint16 port, const QString& apiToken, const QString& videoUrl,
                   const QString& sessionCode) override;
    void connectToServer() override;
    void sendImage(const QByteArray& jpeg) override;
    void disconnectFromServer() override;
    bool isActive() const override { return m_active; }

private slots:
    void onConnected();
    void onDisconnected();
    void onError(QAbstractSocket::SocketError error);

private:
    QWebSocket m_socket;
    QString m_serverUrl;
    QString m_apiToken;
    QString m_videoUrl;
    bool m_active = false;
};
