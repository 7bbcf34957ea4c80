#pragma once

#include "devices/makers/mitsu/mitsuidriver.h"

#include <QList>
#include <QTcpSocket>

namespace Mitsu {

// A Mitsu register over TCP. There is no framing: a command longer than 535
// bytes goes in pieces of 535 bytes, each but the last followed by ETB; the
// answer is read until it is a whole element, then the connection is closed,
// and the next command opens a new one. Connecting never blocks: a
// connection that is not made within connectTimeout() fails the waiting
// command.
class TcpDriver : public IDriver
{
    Q_OBJECT
public:
    static constexpr int ChunkSize = 535;

    TcpDriver(const QString& host, int port, QObject* parent = nullptr);
    ~TcpDriver() override;

    bool isConnected() const override;
    bool isEmpty() const override;
    void connectDevice() override;
    void disconnectDevice() override;
    void write(const QByteArray& data, int length = -1) override;
    qint64 bytesAvailable() const override;
    qint64 read(char* data, qint64 maxLength) override;
    QByteArray readAll() override;
    int connectTimeout() const override { return 2000; }
    bool commandWritten() const override { return m_written; }

    // The pieces a command travels in (already encoded).
    static QList<QByteArray> chunks(const QByteArray& payload);
    // Whether the bytes hold a whole answer: its one element has closed, in
    // its own tag ("<OK .../>") or with its end tag after the elements it
    // holds ("<OK ...><T1048>..</T1048></OK>"). Bytes without markup are
    // taken once they end in ">", and read as a broken answer.
    static bool isWholeElement(const QByteArray& bytes);

private slots:
    void errorSocket();

protected:
    bool isWholeAnswer(const QByteArray& bytes) const override;
    void answerTaken() override;
    void abandonExchange() override;
    void discardStale() override;

private:
    void ensureConnection();
    void onSocketConnected();
    void onSocketDisconnected();
    void onConnectTimer();

    QTcpSocket* m_socket;
    QString m_host;
    quint16 m_port;
    QTimer m_connectTimer;
    // Written once the connection is made; whether the last command was.
    QList<QByteArray> m_pending;
    bool m_written = false;
    bool m_closing = false;
};

} // namespace Mitsu
