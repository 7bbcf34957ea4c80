#pragma once

#include "services/remotecontrol/iconnectionstrategy.h"

#include <QFuture>
#include <QHostAddress>
#include <QMutex>
#include <QUdpSocket>

// The UDP video channel. connectToServer() registers the sender with
// "SREG\n<code>\n" to the server's host and UDP port and is connected at
// once; each frame goes out as FrameDatagram chunks from a task of the global
// thread pool (one frame at a time: a frame offered while one is on its way is
// dropped); "PLAY\n" from the server (its address and port only — datagrams
// from anywhere else are ignored) reports a receiver; disconnectFromServer()
// sends "SFINISH\n<code>\n" after the frame on its way, then closes.
//
// The socket is used from the GUI thread (registration, the server's
// datagrams, the finish) and from the send task; every use holds the send
// lock, and the task writes through the socket's descriptor. The host of the
// server URL must be an IP address: any other host gives an empty address to
// which nothing is sent.
class UdpConnectionStrategy : public IConnectionStrategy
{
    Q_OBJECT
public:
    static constexpr int SendBufferBytes = 4 * 1024 * 1024;
    static constexpr int ReceiveBufferBytes = 1024 * 1024;

    explicit UdpConnectionStrategy(QObject* parent = nullptr);
    // Waits for the frame on its way.
    ~UdpConnectionStrategy() override;

    void configure(const QString& serverUrl, quint16 port, const QString& apiToken, const QString& videoUrl,
                   const QString& sessionCode) override;
    void connectToServer() override;
    void sendImage(const QByteArray& jpeg) override;
    void disconnectFromServer() override;
    bool isActive() const override;

    QHostAddress serverAddress() const { return m_server; }
    quint16 localPort() const;

private slots:
    void onRegistrationResponse();

private:
    void sendFrame(const QByteArray& jpeg);
    // Writes one datagram to the server through the descriptor; the send lock is held.
    void writeLocked(const QByteArray& datagram);

    mutable QMutex m_sendLock;
    QFuture<void> m_sendTask;
    QUdpSocket m_socket;
    QHostAddress m_server;
    quint16 m_port = 0;
    QString m_sessionCode;
    quint32 m_frameCounter = 1;
    bool m_open = false;
    bool m_active = false;
};
