#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// The video channel of a remote-support session: carries the JPEG screen
// frames to the support server (UDP datagrams or WebSocket messages). The
// session owns at most one, creates it as its child, configures it once,
// connects it, hands it each frame and deletes it after disconnecting it.
class IConnectionStrategy : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void configure(const QString& serverUrl, quint16 port, const QString& apiToken, const QString& videoUrl,
                           const QString& sessionCode) = 0;
    virtual void connectToServer() = 0;
    // Hands one frame over; a frame the transport cannot take now is dropped
    // (imageDropped), never queued.
    virtual void sendImage(const QByteArray& jpeg) = 0;
    virtual void disconnectFromServer() = 0;
    virtual bool isActive() const = 0;

signals:
    // Ready to carry frames.
    void connected();
    void disconnected();
    void errorOccurred(QString error);
    // One frame has been handed completely to the network.
    void imageSent();
    // The server reports that a receiver watches the video.
    void firstReceiverConnected();
    // A frame offered was not sent (busy, or not connected).
    void imageDropped();
};
