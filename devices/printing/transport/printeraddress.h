#pragma once

#include <QJsonObject>
#include <QString>

class QObject;

namespace Printing {

class PrinterLink;

// Where a network printer is reached, from its settings: "interface"
// ("TCP/IP", the default, or "Bluetooth"), "ip_address" and "ip_port", or
// "MACAddress".
struct PrinterAddress
{
    bool bluetooth = false;
    QString host;
    quint16 port = 0;
    QString macAddress;

    static PrinterAddress fromSettings(const QJsonObject& settings);
    // A new link to the printer, owned by the parent.
    PrinterLink* makeLink(QObject* parent) const;
};

} // namespace Printing
