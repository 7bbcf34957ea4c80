/*
 * Supplies the connection and time-zone settings of Mitsu registers: the constructor records
 * default values by key, and build() fills the menu from root() with the TCP/IP address, the port
 * and the zone.
 */
#include "devices/makers/mitsu/mitsusettingstree.h"

#include <QObject>

namespace Kkt {

using KktPrintingShared::AMenu;
using KktPrintingShared::AMenuItem;
using KktPrintingShared::Basic;

MitsuSettingsTree::MitsuSettingsTree() : FamilySettingsTree(QStringLiteral("com_file"))
{
    // These values are repeated as the initial values of the items in build(), so a change to one
    // belongs in both places. The port is text in both, the zone a number.
    m_defaults = {
        {QStringLiteral("ip"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("ip_port"), QStringLiteral("32040")},
        {QStringLiteral("time_zone"), 2},
    };
}

void MitsuSettingsTree::build()
{
    AMenu& menu = *root();
    AMenuItem& interface = menu.addItem(QObject::tr("Интерфейс"), QStringLiteral("TCP/IP"), QStringLiteral("interface"),
                                        QStringLiteral("tcp/ip"), Basic, true);
    AMenu& tcp = interface.addOption(QStringLiteral("TCP/IP"), QStringLiteral("tcp/ip"));
    tcp.addItem(QObject::tr("IP адрес"), QStringLiteral("127.0.0.1"), QStringLiteral("ip"), {}, Basic, true);
    tcp.addItem(QObject::tr("IP порт"), QStringLiteral("32040"), QStringLiteral("ip_port"), {}, Basic, true);
    AMenuItem& zone = menu.addItem(QObject::tr("Часовая зона"), QObject::tr("Часовая зона UTC+3"),
                                   QStringLiteral("time_zone"), 2, Basic, true);
    addUtcZoneOptions(zone);
}

} // namespace Kkt
