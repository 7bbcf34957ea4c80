/*
 * Describes the connection settings of the register as a menu tree: the interface item offers a
 * serial and a TCP/IP submenu, and the operator password stands beside it. The constructor gives
 * default values by key, build() fills the tree under root(), and validate() looks items up by the
 * same keys, so a key must be spelled alike in all three.
 */
#include "devices/makers/rrelectro/rrelectrosettingstree.h"

#include <QObject>

namespace Kkt {

using KktPrintingShared::AMenu;
using KktPrintingShared::AMenuItem;
using KktPrintingShared::Basic;
using KktPrintingShared::Extended;

namespace {

const QString defaultAddress = QStringLiteral("192.168.0.101");

} // namespace

RRElectroSettingsTree::RRElectroSettingsTree() : FamilySettingsTree(QStringLiteral("ComFile"))
{
    // The defaults are strings, numbers included, and repeat the ones given in build(); a changed
    // default has to be changed in both.
    m_defaults = {
        {QStringLiteral("Port"), QStringLiteral("COM")},
        {QStringLiteral("ComFile"), QString()},
        {QStringLiteral("BaudRate"), QStringLiteral("115200")},
        {QStringLiteral("IPAddress"), defaultAddress},
        {QStringLiteral("IPPort"), QStringLiteral("7778")},
        {QStringLiteral("OperatorPassword"), QStringLiteral("30")},
    };
}

void RRElectroSettingsTree::build()
{
    AMenu& menu = *root();
    AMenuItem& port = menu.addItem(QObject::tr("Интерфейс"), QStringLiteral("COM"), QStringLiteral("Port"), {}, Basic, true);
    AMenu& com = port.addOption(QStringLiteral("COM"), QStringLiteral("COM"));
    com.addItem(QObject::tr("COM порт"), QString(), QStringLiteral("ComFile"), {}, Basic, true).setOnlyVariants(true);
    AMenuItem& baud = com.addItem(QObject::tr("Скорость передачи данных"), QStringLiteral("115200"),
                                  QStringLiteral("BaudRate"), 115200, Extended, true);
    for (int rate : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600})
        baud.addOption(QString::number(rate), rate);
    AMenu& tcp = port.addOption(QStringLiteral("TCP/IP"), QStringLiteral("TCP/IP"));
    tcp.addItem(QObject::tr("IP адрес"), defaultAddress, QStringLiteral("IPAddress"), {}, Basic, true);
    // Beside the address: the two are needed together.
    tcp.addItem(QObject::tr("IP порт"), QStringLiteral("7778"), QStringLiteral("IPPort"), {}, Basic, true);
    // The register's operator password, sent with every task (two digits).
    menu.addItem(QObject::tr("Пароль оператора"), QStringLiteral("30"), QStringLiteral("OperatorPassword"), {}, Extended, true);
}

// Checks only that the address and the port are not empty. An empty address does not end the
// check, so that with both empty both items get their error text; a missing item gives false
// without one.
bool RRElectroSettingsTree::validate() const
{
    bool result = true;
    AMenuItem* address = item(QStringLiteral("IPAddress"));
    if (!address) {
        result = false;
    } else if (address->value().toString().isEmpty()) {
        address->setErrorText(QObject::tr("Не задан IP адресс"));
        result = false;
    }
    AMenuItem* port = item(QStringLiteral("IPPort"));
    if (!port)
        return false;
    if (port->value().toString().isEmpty()) {
        port->setErrorText(QObject::tr("Не задан порт"));
        return false;
    }
    return result;
}

} // namespace Kkt
