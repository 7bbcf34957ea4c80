/*
 * Wraps a TCP socket and turns its signals into the link's opened(), failed() and closed(), with
 * m_closing marking a disconnect we asked for. It also asks the Linux kernel how much sent data
 * the printer has yet to acknowledge, which lets the sender wait for real delivery.
 */
#include "devices/printing/transport/tcpprinterlink.h"

#include "devices/shared/tablerow.h"
#include "devices/tables/printer-link-errors.h"

#include <sys/ioctl.h>
#include <linux/sockios.h>

namespace Printing {

TcpPrinterLink::TcpPrinterLink(const QString& host, quint16 port, QObject* parent)
    : PrinterLink(parent), m_host(host), m_port(port), m_socket(this)
{
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        // Set once there is a socket to set it on, and before opened(), whose listener may write
        // the first piece at once.
        m_socket.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, sendBufferBytes);
        emit opened();
    });
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &TcpPrinterLink::onError);
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        if (m_closing)
            emit closed();
        else
            emit failed(tr("Принтер %1 разорвал соединение").arg(peerName()));
    });
}

void TcpPrinterLink::open()
{
    if (m_host.isEmpty() || m_port == 0) {
        // Queued, so that failed() never arrives while the caller is still inside open().
        QMetaObject::invokeMethod(
            this, [this] { emit failed(tr("Не задан адрес принтера")); }, Qt::QueuedConnection);
        return;
    }
    m_socket.connectToHost(m_host, m_port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void TcpPrinterLink::closeGracefully()
{
    // Our side ends (once every byte has left); the printer ends its side
    // when it has read them.
    m_closing = true;
    m_socket.disconnectFromHost();
}

qint64 TcpPrinterLink::unacknowledgedBytes() const
{
    const qintptr descriptor = m_socket.socketDescriptor();
    // Without a descriptor, as before connecting, there is no queue to ask about.
    if (descriptor < 0)
        return -1;
    int queued = 0;
    // SIOCOUTQ counts bytes in the kernel's send queue, not those still in Qt's write buffer, so a
    // caller has to check bytesToWrite() as well.
    if (::ioctl(int(descriptor), SIOCOUTQ, &queued) != 0)
        return -1;
    return queued;
}

void TcpPrinterLink::abort()
{
    // Set first, so that the disconnect caused by abort() is reported as closed() and not as a
    // break.
    m_closing = true;
    m_socket.abort();
}

QString TcpPrinterLink::peerName() const
{
    return QStringLiteral("%1:%2").arg(m_host).arg(m_port);
}

void TcpPrinterLink::onError(QAbstractSocket::SocketError error)
{
    // The printer ending its side after ours is the normal end of a job.
    if (m_closing && error == QAbstractSocket::RemoteHostClosedError)
        return;
    // A socket error without a row in the table is reported with Qt's own error text.
    const PrinterLinkErrorText* known =
        KktPrintingShared::findRow(printerLinkErrorTexts, &PrinterLinkErrorText::error, int(error));
    emit failed(known ? tr(known->message).arg(peerName())
                      : tr("Ошибка связи с принтером %1: %2").arg(peerName(), m_socket.errorString()));
}

} // namespace Printing
