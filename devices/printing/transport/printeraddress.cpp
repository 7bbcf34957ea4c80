/*
 * Reads a printer's address from its settings and makes the link that fits it. No address is
 * refused here: a missing host or port shows up as failed() when the link is opened.
 */
#include "devices/printing/transport/printeraddress.h"

#include "devices/printing/transport/bluetoothprinterlink.h"
#include "devices/printing/transport/tcpprinterlink.h"

namespace Printing {

PrinterAddress PrinterAddress::fromSettings(const QJsonObject& settings)
{
    PrinterAddress address;
    address.bluetooth = settings.value(QStringLiteral("interface")).toString() == QLatin1String("Bluetooth");
    address.host = settings.value(QStringLiteral("ip_address")).toString();
    // Going through QVariant accepts the port both as the number 9100 and as the text "9100";
    // unreadable text gives 0.
    const int port = settings.value(QStringLiteral("ip_port")).toVariant().toInt();
    address.port = port > 0 && port <= 65535 ? quint16(port) : 0;
    address.macAddress = settings.value(QStringLiteral("MACAddress")).toString();
    return address;
}

PrinterLink* PrinterAddress::makeLink(QObject* parent) const
{
    if (bluetooth)
        return new BluetoothPrinterLink(macAddress, parent);
    return new TcpPrinterLink(host, port, parent);
}

} // namespace Printing
