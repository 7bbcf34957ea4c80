/*
 * Sends frames over one UDP socket shared by two threads: the owner's, which opens, closes and
 * reads it, and a pool thread, which sends one frame at a time. m_sendLock guards the socket and
 * the open and active flags, and is held for a whole frame. The order on the wire is therefore
 * registration, complete frames, finish. Signals are emitted after the lock is released.
 */
#include "services/remotecontrol/udpconnectionstrategy.h"

#include "services/remotecontrol/framedatagram.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QNetworkDatagram>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace {

const QByteArray Play = QByteArrayLiteral("PLAY\n");

// The socket address of a host and port, for sendto().
socklen_t socketAddress(const QHostAddress& host, quint16 port, sockaddr_storage* out)
{
    std::memset(out, 0, sizeof(*out));
    if (host.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(out);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        // toIPv4Address() gives the number in host order, so it needs htonl(); the IPv6 bytes
        // below are already in network order and are copied as they are.
        v4->sin_addr.s_addr = htonl(host.toIPv4Address());
        return sizeof(sockaddr_in);
    }
    if (host.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(out);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        const Q_IPV6ADDR address = host.toIPv6Address();
        std::memcpy(&v6->sin6_addr, &address, sizeof(address));
        return sizeof(sockaddr_in6);
    }
    return 0;
}

} // namespace

UdpConnectionStrategy::UdpConnectionStrategy(QObject* parent) : IConnectionStrategy(parent)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &UdpConnectionStrategy::onRegistrationResponse);
}

UdpConnectionStrategy::~UdpConnectionStrategy()
{
    // The task uses this object, so it has to end first. Waiting comes before locking because the
    // task needs the same lock: the other way round, both would wait forever.
    m_sendTask.waitForFinished();
    QMutexLocker lock(&m_sendLock);
    m_open = false;
    m_socket.close();
}

void UdpConnectionStrategy::configure(const QString& serverUrl, quint16 port, const QString&, const QString&,
                                      const QString& sessionCode)
{
    const QUrl url(serverUrl, QUrl::TolerantMode);
    m_server = QHostAddress(url.host(QUrl::FullyDecoded));
    m_port = port;
    m_sessionCode = sessionCode;
}

quint16 UdpConnectionStrategy::localPort() const
{
    QMutexLocker lock(&m_sendLock);
    return m_socket.localPort();
}

bool UdpConnectionStrategy::isActive() const
{
    QMutexLocker lock(&m_sendLock);
    return m_active;
}

// The caller must hold m_sendLock, since the descriptor and m_open may otherwise change under the
// write.
void UdpConnectionStrategy::writeLocked(const QByteArray& datagram)
{
    sockaddr_storage address;
    const socklen_t length = socketAddress(m_server, m_port, &address);
    const qintptr descriptor = m_socket.socketDescriptor();
    if (!m_open || length == 0 || descriptor < 0)
        return; // no server address: the datagram goes nowhere
    // A failed write is not noticed: the next datagram follows.
    ::sendto(int(descriptor), datagram.constData(), size_t(datagram.size()), 0,
             reinterpret_cast<const sockaddr*>(&address), length);
}

void UdpConnectionStrategy::connectToServer()
{
    {
        QMutexLocker lock(&m_sendLock);
        // A second call while open does nothing, so neither the registration nor connected() is
        // repeated.
        if (m_open)
            return;
        const QHostAddress any = m_server.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress::AnyIPv6
                                                                                       : QHostAddress::AnyIPv4;
        // Port 0 lets the system choose a free one. Binding comes before the options because it
        // creates the socket they apply to.
        m_socket.bind(any, 0);
        m_socket.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, SendBufferBytes);
        m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBufferBytes);
        // Set before the registration is written, because writeLocked() sends nothing while it is
        // false.
        m_open = true;
        writeLocked(QByteArrayLiteral("SREG\n") + m_sessionCode.toUtf8() + '\n');
        m_active = true;
    }
    // UDP has no handshake, so this says only that the registration was handed over, not that the
    // server answered. Slots may call isActive() or localPort() here, as the lock they take is
    // free again.
    emit connected();
}

void UdpConnectionStrategy::sendImage(const QByteArray& jpeg)
{
    // A future that was never started counts as finished, so the first frame passes.
    if (!m_sendTask.isFinished()) {
        emit imageDropped();
        return;
    }
    // The lambda holds its own QByteArray, which keeps the bytes alive after the caller's is gone.
    // The future is kept for the busy check and for the destructor's wait.
    m_sendTask = QtConcurrent::run(QThreadPool::globalInstance(), [this, jpeg] { sendFrame(jpeg); });
}

void UdpConnectionStrategy::sendFrame(const QByteArray& jpeg)
{
    {
        // Held over all chunks, so a finish message can't slip in between them.
        QMutexLocker lock(&m_sendLock);
        if (!m_open)
            return; // closed before the task began: nothing goes out after the finish
        const quint32 id = m_frameCounter++;
        const quint32 seconds = quint32(QDateTime::currentSecsSinceEpoch());
        const quint16 count = FrameDatagram::chunkCount(jpeg.size());
        for (quint16 index = 0; index < count; ++index)
            writeLocked(FrameDatagram::chunk(jpeg, id, index, count, seconds));
    }
    // Emitted on the pool thread; a default connection queues it for a receiver that lives in
    // another thread, so the pacer's fields are not touched from here.
    emit imageSent();
}

void UdpConnectionStrategy::disconnectFromServer()
{
    // The lock waits for the frame on its way, so the finish follows its
    // last datagram.
    QMutexLocker lock(&m_sendLock);
    // Nothing is written without a session code or once closed, so a repeated call sends no second
    // finish.
    if (!m_sessionCode.isEmpty() && m_open)
        writeLocked(QByteArrayLiteral("SFINISH\n") + m_sessionCode.toUtf8() + '\n');
    // Cleared after the finish, which still needs it, and before the lock is released, so a frame
    // task that has not begun yet finds it false and returns.
    m_open = false;
    m_socket.close();
    m_active = false;
}

void UdpConnectionStrategy::onRegistrationResponse()
{
    // Receivers are counted under the lock and reported after it, so the slots run without it.
    int receivers = 0;
    {
        QMutexLocker lock(&m_sendLock);
        while (m_socket.hasPendingDatagrams()) {
            // Each datagram is taken out even when it is then ignored, or the loop would not end.
            const QNetworkDatagram datagram = m_socket.receiveDatagram(m_socket.pendingDatagramSize());
            // Only the session's own server may report a receiver.
            const bool fromServer = datagram.senderPort() == int(m_port)
                && datagram.senderAddress().isEqual(m_server, QHostAddress::ConvertV4MappedToIPv4);
            if (fromServer && datagram.data().startsWith(Play))
                ++receivers;
        }
    }
    for (int i = 0; i < receivers; ++i)
        emit firstReceiverConnected();
}
