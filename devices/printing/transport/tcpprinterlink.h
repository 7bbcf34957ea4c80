#pragma once

#include "devices/printing/transport/printerlink.h"

#include <QTcpSocket>

namespace Printing {

// A TCP connection to host:port. The send buffer is kept small, as a
// printer takes its bytes slowly anyway: a printer that stops reading is
// then noticed while the job is still being sent.
class TcpPrinterLink : public PrinterLink
{
    Q_OBJECT
public:
    TcpPrinterLink(const QString& host, quint16 port, QObject* parent = nullptr);

    void open() override;
    QIODevice* device() override { return &m_socket; }
    void closeGracefully() override;
    void abort() override;
    QString peerName() const override;
    qint64 unacknowledgedBytes() const override;

    static constexpr int sendBufferBytes = 64 * 1024;

private:
    void onError(QAbstractSocket::SocketError error);

    QString m_host;
    quint16 m_port;
    QTcpSocket m_socket;
    bool m_closing = false;
};

} // namespace Printing
