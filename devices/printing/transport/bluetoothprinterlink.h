#pragma once

#include "devices/printing/transport/printerlink.h"

#include <QBluetoothAddress>
#include <QBluetoothSocket>

namespace Printing {

// A Bluetooth serial-port (RFCOMM) connection to a printer. Where the
// system has no Bluetooth adapter, open() fails at once with
// "Bluetooth недоступен на этом устройстве".
class BluetoothPrinterLink : public PrinterLink
{
    Q_OBJECT
public:
    BluetoothPrinterLink(const QString& macAddress, QObject* parent = nullptr);

    void open() override;
    QIODevice* device() override { return &m_socket; }
    void closeGracefully() override;
    void abort() override;
    QString peerName() const override { return m_address.toString(); }

    static bool isAvailable();

private:
    QBluetoothAddress m_address;
    QBluetoothSocket m_socket;
    bool m_closing = false;
};

} // namespace Printing
