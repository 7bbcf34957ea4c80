/*
 * Builds the settings form of an Orbek register as a tree of titles, items and options, and holds
 * the default values of its settings. The constructor fills the defaults under the same setting
 * names that build() later gives to the form's items, so the name is what ties a default to its
 * item. build() also records where the version title stands, and showDriverVersion() relies on
 * that position, so it has to run after build().
 */
#include "devices/makers/orbek/orbeksettingstree.h"

#include "devices/makers/orbek/rvk10handle.h"
#include "devices/tables/orbek-models.h"

#include <QObject>

namespace Kkt {

using KktPrintingShared::AMenu;
using KktPrintingShared::AMenuItem;
using KktPrintingShared::Basic;
using KktPrintingShared::Expert;
using KktPrintingShared::Extended;

namespace {

// Used by both the defaults and the form's address item, which keeps the two equal. The port
// "5555" is written out in both places, so a change there has to be made twice.
const QString orbekDefaultAddress = QStringLiteral("192.168.0.100");

} // namespace

OrbekSettingsTree::OrbekSettingsTree() : FamilySettingsTree(QStringLiteral("ComFile"))
{
    // Settings with a list of options are held here by the option's title, not its number: "Port"
    // is "TCP/IP", while the option itself carries 2. Titles passed through tr() take the language
    // in force when the constructor runs.
    m_defaults = {
        {QStringLiteral("Port"), QStringLiteral("TCP/IP")},
        {QStringLiteral("IPAddress"), orbekDefaultAddress},
        {QStringLiteral("IPPort"), QStringLiteral("5555")},
        {QStringLiteral("const_connection"), true},
        {QStringLiteral("AutoMeasurementUnit"), false},
        {QStringLiteral("AutoReconnect"), true},
        {QStringLiteral("Model"), QObject::tr("Авто")},
        {QStringLiteral("OfdChannel"), QObject::tr("Авто")},
        {QStringLiteral("RemoteServerAddr"), QString()},
        {QStringLiteral("RemoteServerConnectionTimeout"), 10000},
        {QStringLiteral("SilentReboot"), QObject::tr("Не перезагружать")},
        {QStringLiteral("ValidateMarksWithFnmOnly"), false},
        {QStringLiteral("MergeReceiptItems"), QObject::tr("Не объединять")},
        {QStringLiteral("InvertCashDrawerStatus"), false},
    };
}

void OrbekSettingsTree::build()
{
    AMenu& menu = *root();
    // Named when the form is opened (showDriverVersion): reading the version
    // loads the library.
    m_versionTitle = menu.items().size();
    // The index was taken just before this call, so it is this title's own position. An entry
    // later inserted ahead of it would make showDriverVersion() rename the wrong one.
    menu.addTitle(QStringLiteral("Версия драйвера"), Basic);

    // No Bluetooth link: the driver library refuses it on this platform
    // ("Способ связи с ККТ не поддерживается"), so the form offers neither the
    // link nor a scan for its addresses.
    AMenuItem& port = menu.addItem(QObject::tr("Интерфейс"), QStringLiteral("TCP/IP"), QStringLiteral("Port"), 2, Basic, true);
    // The address, port and connection items are added to this option's own submenu, not to the
    // root menu, so they belong to the TCP/IP choice. The number 2 has to agree with
    // KktDevice::TcpInterface.
    AMenu& tcp = port.addOption(QStringLiteral("TCP/IP"), 2);
    tcp.addItem(QObject::tr("IP адрес"), orbekDefaultAddress, QStringLiteral("IPAddress"), {}, Basic, true);
    tcp.addItem(QObject::tr("IP порт"), QStringLiteral("5555"), QStringLiteral("IPPort"), {}, Basic, true);
    tcp.addItem(QObject::tr("Постоянное подключение"), true, QStringLiteral("const_connection"), {}, Basic, true);

    menu.addTitle(QObject::tr("Дополнительные настройки"), Expert);
    menu.addItem(QObject::tr("Автоматически подавать реквизит \"Мера количества\" (2108) на позицию"), false,
                 QStringLiteral("AutoMeasurementUnit"), {}, Expert);
    menu.addItem(QObject::tr("Автоматически восстанавливать связь с ККТ при обрыве соединения"), true,
                 QStringLiteral("AutoReconnect"), {}, Expert);
    menu.addItem(QObject::tr("Путь к БД документов"), QString(), QStringLiteral("DocumentsJournalPath"), {}, Expert);

    AMenuItem& model = menu.addItem(QObject::tr("Модель"), QObject::tr("Авто"), QStringLiteral("Model"), 500, Expert,
                                    false, QObject::tr("Указывать не обязательно, определяется автоматически"));
    model.addOption(QStringLiteral("Авто"), 500);
    // The models come from the table, so a new one needs no change here; its code must differ from
    // 500, which already marks the automatic choice.
    for (const OrbekModel& entry : orbekModels)
        model.addOption(QString::fromUtf8(entry.title), entry.code);

    // The option numbers are values, not positions: the second option is 2 and there is no 1.
    AMenuItem& ofd = menu.addItem(QObject::tr("Канал для обмена с ОФД"), 2, QStringLiteral("OfdChannel"), 2, Expert);
    ofd.addOption(QObject::tr("Не активировать обмен с ОФД средствами драйвера"), 0);
    ofd.addOption(QObject::tr("Авто"), 2);

    menu.addItem(QObject::tr("Адрес сервера удалённого доступа"), QString(), QStringLiteral("RemoteServerAddr"), {}, Expert);
    menu.addItem(QObject::tr("Таймаут подключения к серверу удалённого доступа"), 10000,
                 QStringLiteral("RemoteServerConnectionTimeout"), {}, Expert);

    AMenuItem& reboot = menu.addItem(QObject::tr("Тихая перезагрузка"), QObject::tr("Не перезагружать"),
                                     QStringLiteral("SilentReboot"), 0, Expert);
    reboot.addOption(QObject::tr("Не перезагружать"), 0);
    reboot.addOption(QObject::tr("После закрытия смены"), 1);
    reboot.addOption(QObject::tr("До открытия смены"), 2);

    menu.addItem(QObject::tr("Выполнять проверку КМ средствами драйвера"), false,
                 QStringLiteral("ValidateMarksWithFnmOnly"), {}, Expert);

    AMenuItem& merge = menu.addItem(QObject::tr("Объединять позиции в ПФ чека"), 0, QStringLiteral("MergeReceiptItems"),
                                    0, Extended);
    merge.addOption(QObject::tr("Не объединять"), 0);
    merge.addOption(QObject::tr("Объединять"), 1);
    merge.addOption(QObject::tr("Объединять только КМ"), 2);

    menu.addItem(QObject::tr("Инвертировать состояние денежного ящика"), false, QStringLiteral("InvertCashDrawerStatus"),
                 {}, Extended);

    // Zero, the default, stands for the device's own zone and is added by hand ahead of the UTC
    // options.
    AMenuItem& zone = menu.addItem(QObject::tr("Часовая зона"), QObject::tr("Часовая зона устройства"),
                                   QStringLiteral("TimeZone"), 0, Extended, true);
    zone.addOption(QObject::tr("Часовая зона устройства"), 0);
    addUtcZoneOptions(zone);
}

void OrbekSettingsTree::showDriverVersion()
{
    // The whole title is composed anew from the template, so a repeated call replaces the version
    // and does not append a second one.
    root()->items().at(m_versionTitle).setTitleText(QObject::tr("Версия драйвера %1").arg(Rvk10Handle::version()));
}

} // namespace Kkt
