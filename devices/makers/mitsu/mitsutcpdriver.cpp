/*
 * Carries commands to a register over a TCP socket that is opened on demand. write() encodes a
 * command and leaves its pieces in m_pending, and onSocketConnected() sends them, at once if the
 * link is up or when the connection is made. A single-shot timer bounds the connecting; a time-out
 * or a refusal drops the waiting pieces and emits timoutConnect(). m_closing marks the closings
 * made by the driver itself, so that they are not reported through linkLost().
 */
#include "devices/makers/mitsu/mitsutcpdriver.h"

#include <QDebug>

namespace Mitsu {

TcpDriver::TcpDriver(const QString& host, int port, QObject* parent)
    : IDriver(parent), m_socket(new QTcpSocket(this)), m_host(host), m_port(quint16(port))
{
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, &TcpDriver::onConnectTimer);
    connect(m_socket, &QTcpSocket::readyRead, this, &IDriver::readyRead);
    connect(m_socket, &QTcpSocket::connected, this, &TcpDriver::onSocketConnected);
    connect(m_socket, &QTcpSocket::disconnected, this, &TcpDriver::onSocketDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TcpDriver::errorSocket);
}

TcpDriver::~TcpDriver()
{
    m_connectTimer.stop();
    // The socket is a child object and outlives this body, so its signals are cut first; otherwise
    // abort() could call onSocketDisconnected() on a driver being destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
}

bool TcpDriver::isConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

bool TcpDriver::isEmpty() const
{
    // Without an address (or a port) there is nothing to connect to.
    return m_host.isEmpty() || m_port == 0;
}

void TcpDriver::connectDevice()
{
    if (!isConnected())
        ensureConnection();
}

void TcpDriver::ensureConnection()
{
    // An attempt under way keeps its own time limit, and the pieces now in m_pending go out when
    // it succeeds.
    if (m_socket->state() == QAbstractSocket::ConnectingState || m_socket->state() == QAbstractSocket::HostLookupState)
        return;
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    m_connectTimer.start(connectTimeout());
    m_socket->connectToHost(m_host, m_port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void TcpDriver::disconnectDevice()
{
    m_pending.clear();
    m_connectTimer.stop();
    m_socket->disconnectFromHost();
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
}

QList<QByteArray> TcpDriver::chunks(const QByteArray& payload)
{
    if (payload.size() <= ChunkSize)
        return {payload};
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < payload.size(); at += ChunkSize) {
        QByteArray piece = payload.mid(at, ChunkSize);
        // Only a piece with more data after it gets the mark: 1200 bytes travel as 535 and 535
        // with the mark, then 130 without. Exactly 1070 bytes make two pieces, the second
        // unmarked.
        if (at + ChunkSize < payload.size())
            piece.append('\x17');
        pieces.append(piece);
    }
    return pieces;
}

void TcpDriver::write(const QByteArray& data, int length)
{
    QByteArray command = data;
    if (length >= 0 && length < data.size())
        command = data.left(length);
    m_pending = chunks(encode(command));
    // Cleared before any sending, so that commandWritten() speaks of this command and not of the
    // one before.
    m_written = false;
    if (isConnected())
        onSocketConnected();
    else
        ensureConnection();
}

void TcpDriver::onSocketConnected()
{
    m_connectTimer.stop();
    // The list is emptied as it is taken, so a later connection cannot send the same command
    // twice. With nothing waiting, m_written stays as it was.
    for (const QByteArray& chunk : std::exchange(m_pending, {})) {
        m_socket->write(chunk);
        m_written = true;
    }
    emit connected();
}

void TcpDriver::onSocketDisconnected()
{
    emit disconnected();
    if (!m_closing)
        linkLost();
}

void TcpDriver::onConnectTimer()
{
    m_pending.clear();
    m_socket->abort();
    emit timoutConnect();
}

qint64 TcpDriver::bytesAvailable() const
{
    return m_socket->bytesAvailable();
}

qint64 TcpDriver::read(char* data, qint64 maxLength)
{
    return m_socket->read(data, maxLength);
}

QByteArray TcpDriver::readAll()
{
    return m_socket->readAll();
}

bool TcpDriver::isWholeElement(const QByteArray& bytes)
{
    const QByteArray text = bytes.trimmed();
    if (!text.endsWith('>'))
        return false;
    const qsizetype open = text.indexOf('<');
    if (open < 0)
        return true;
    qsizetype nameEnd = open + 1;
    const auto endsName = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>'; };
    while (nameEnd < text.size() && !endsName(text.at(nameEnd)))
        ++nameEnd;
    const QByteArray name = text.mid(open + 1, nameEnd - open - 1);
    if (name.isEmpty())
        return true;
    // The end of the opening tag: the first ">" outside an attribute's quotes.
    char quote = 0;
    qsizetype tagEnd = nameEnd;
    for (; tagEnd < text.size(); ++tagEnd) {
        const char c = text.at(tagEnd);
        // A ">" inside quotes does not end the tag: in <OK A='1>2'/> the scan passes the first one
        // and stops at the last.
        if (quote)
            quote = c == quote ? 0 : quote;
        else if (c == '\'' || c == '"')
            quote = c;
        else if (c == '>')
            break;
    }
    if (tagEnd >= text.size())
        return false;
    if (text.at(tagEnd - 1) == '/')
        return true;
    // An inner element's end is not enough: <OK><T1048>x</T1048> ends in ">" but still waits for
    // </OK>.
    return text.endsWith("</" + name + ">");
}

bool TcpDriver::isWholeAnswer(const QByteArray& bytes) const
{
    return isWholeElement(bytes);
}

void TcpDriver::answerTaken()
{
    // The flag must cover abort() as well, since either call may raise the socket's disconnected
    // signal.
    m_closing = true;
    m_socket->disconnectFromHost();
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    m_closing = false;
}

void TcpDriver::abandonExchange()
{
    m_pending.clear();
    m_closing = true;
    m_socket->abort();
    m_closing = false;
}

void TcpDriver::discardStale()
{
    if (m_socket->bytesAvailable() > 0)
        m_socket->readAll();
}

void TcpDriver::errorSocket()
{
    qCritical().noquote() << Q_FUNC_INFO << m_socket->errorString() << m_socket->error();
    // A refused connection fails the waiting command now, not at the time-out.
    if (m_connectTimer.isActive() && m_socket->state() == QAbstractSocket::UnconnectedState) {
        // Stopped before the signal, so that onConnectTimer() does not report the same failure a
        // second time.
        m_connectTimer.stop();
        m_pending.clear();
        emit timoutConnect();
    }
}

} // namespace Mitsu
