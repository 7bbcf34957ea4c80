/*
 * Wraps an RFCOMM socket and turns its signals into the link's opened(), failed() and closed().
 * m_closing tells the two kinds of disconnect apart: one we asked for is closed(), one we did not
 * is failed().
 */
#include "devices/printing/transport/bluetoothprinterlink.h"

#include <QBluetoothLocalDevice>
#include <QBluetoothUuid>

namespace Printing {

BluetoothPrinterLink::BluetoothPrinterLink(const QString& macAddress, QObject* parent)
    : PrinterLink(parent), m_address(macAddress), m_socket(QBluetoothServiceInfo::RfcommProtocol, this)
{
    connect(&m_socket, &QBluetoothSocket::connected, this, &PrinterLink::opened);
    // One break can raise both this signal and disconnected(), so a listener has to bear failed()
    // more than once.
    connect(&m_socket, &QBluetoothSocket::errorOccurred, this, [this](QBluetoothSocket::SocketError) {
        if (!m_closing)
            emit failed(tr("Принтер %1: %2").arg(peerName(), m_socket.errorString()));
    });
    connect(&m_socket, &QBluetoothSocket::disconnected, this, [this] {
        if (m_closing)
            emit closed();
        else
            emit failed(tr("Принтер %1 разорвал соединение").arg(peerName()));
    });
}

bool BluetoothPrinterLink::isAvailable()
{
    return !QBluetoothLocalDevice::allDevices().isEmpty();
}

void BluetoothPrinterLink::open()
{
    QString problem;
    if (!isAvailable())
        problem = tr("Bluetooth недоступен на этом устройстве");
    else if (m_address.isNull())
        problem = tr("Не задан MAC-адрес принтера");
    if (!problem.isEmpty()) {
        // Queued, so that failed() arrives after open() has returned and the caller can finish its
        // own set-up first.
        QMetaObject::invokeMethod(this, [this, problem] { emit failed(problem); }, Qt::QueuedConnection);
        return;
    }
    m_socket.connectToService(m_address, QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
}

void BluetoothPrinterLink::closeGracefully()
{
    // The flag goes up before the call, since a disconnect signalled from inside it would
    // otherwise be taken for a break by the printer.
    m_closing = true;
    m_socket.disconnectFromService();
}

void BluetoothPrinterLink::abort()
{
    m_closing = true;
    m_socket.abort();
}

} // namespace Printing
