/*
 * Builds the printer form as a tree of items and options, fills it from a printer or with
 * defaults, checks it and flattens it to JSON. The options of the type item carry a submenu for
 * each kind of printer, and keys such as ip_address and tape_width occur in more than one of them.
 * reset() or load() prepares the form, validate() puts error texts on the items that need
 * correcting, and toJson() gives the settings by key. The constructor builds the tree once; the
 * register options are filled again by each reset() and load().
 */
#include "devices/printing/baseprintsettings.h"

#include "devices/kkt/basefactory.h"
#include "devices/kkt/idevice.h"
#include "devices/printing/printers/iprinterdevice.h"
#include "devices/shared/addresscheck.h"

#include <QJsonArray>

namespace Printing {

using KktPrintingShared::AMenu;
using KktPrintingShared::AMenuItem;
using KktPrintingShared::Basic;
using KktPrintingShared::Extended;

namespace {

const QString posAddress = QStringLiteral("192.168.1.87");
const QString zplAddress = QStringLiteral("192.168.1.88");

void addPrintModes(AMenuItem& item)
{
    item.addOption(BasePrintSettings::tr("Картинкой"), QStringLiteral("image"));
    item.addOption(BasePrintSettings::tr("Текстом"), QStringLiteral("text"));
}

// Ten widths in steps of 8 pixels: from 512 they run to 584, from 384 to 456.
void addPixelWidths(AMenuItem& item, int from)
{
    for (int width = from; width < from + 80; width += 8)
        item.addOption(QString::number(width), width);
}

} // namespace

BasePrintSettings::BasePrintSettings(Kkt::BaseFactory* registers, QObject* parent)
    : VLRecursiveSettingsModel(AMenu(), parent),
      m_registers(registers),
      m_departmentKeyPattern(QStringLiteral("^for_department_id_(\\d+)$"))
{
    AMenu& menu = root();
    menu.addItem(QStringLiteral("uuid"), QString(), QStringLiteral("uuid"), {}, 999, true);
    menu.addItem(tr("Название"), tr("Принтер"), QStringLiteral("name"), {}, Basic, true);
    // The text shown and the stored value are separate: "ESC/POS" is shown and translated, "pos"
    // is stored. validate() and createDevice() go by the stored one, so it must stay the same in
    // every language.
    AMenuItem& type = menu.addItem(tr("Тип"), tr("ESC/POS"), QStringLiteral("type"), QStringLiteral("pos"), Basic, true);

    AMenu& pos = type.addOption(tr("ESC/POS"), QStringLiteral("pos"));
    AMenuItem& interface = pos.addItem(tr("Интерфейс"), QStringLiteral("TCP/IP"), QStringLiteral("interface"), {}, Basic, true);
    AMenu& tcp = interface.addOption(QStringLiteral("TCP/IP"), QStringLiteral("TCP/IP"));
    tcp.addItem(tr("IP адрес"), posAddress, QStringLiteral("ip_address"), {}, Basic, true);
    tcp.addItem(tr("IP порт"), 9100, QStringLiteral("ip_port"), {}, Basic, true);
    AMenu& bluetooth = interface.addOption(QStringLiteral("Bluetooth"), QStringLiteral("Bluetooth"));
    bluetooth.addItem(QStringLiteral("MACAddress"), QStringLiteral("FF:FF:FF:FF:FF:FF"), QStringLiteral("MACAddress"), {},
                      Basic, true);
    addPrintModes(pos.addItem(tr("Тип печати"), tr("Картинкой"), QStringLiteral("type_print"), QStringLiteral("image"),
                              Basic, true));
    // The pixel width hangs under each tape width, so that its choices follow the tape: 512 and up
    // for 80, 384 and up for 57. Both items use the key tape_width_pix.
    AMenuItem& tapeWidth = pos.addItem(tr("Ширина ленты"), 80, QStringLiteral("tape_width"), {}, Basic, true);
    addPixelWidths(tapeWidth.addOption(QStringLiteral("80"), 80)
                       .addItem(tr("Ширина ленты в пикселях"), 512, QStringLiteral("tape_width_pix"), {}, Basic, true),
                   512);
    addPixelWidths(tapeWidth.addOption(QStringLiteral("57"), 57)
                       .addItem(tr("Ширина ленты в пикселях"), 384, QStringLiteral("tape_width_pix"), {}, Basic, true),
                   384);
    pos.addTitle(tr("Дополнительные настройки"), Extended);
    pos.addItem(tr("Время между частями изображения, мс."), 25, QStringLiteral("chunks_delay_ms"), {}, Extended, false);
    pos.addItem(tr("Ожидание принтера, мс."), 4000, QStringLiteral("connect_timeout_ms"), {}, Extended, false);
    pos.addItem(tr("Денежный ящик"), false, QStringLiteral("is_have_cashdraw"), {}, Basic, false);

    AMenu& system = type.addOption(tr("Системный принтер"), QStringLiteral("system"));
    system.addItem(tr("Принтер"), QString(), QStringLiteral("printer_name"), {}, Basic, true);

    AMenu& kkt = type.addOption(tr("ККТ принтер"), QStringLiteral("kkt"));
    // Created without options: fillKktOptions() lists the registers, called by reset() and load(),
    // so that the choice reflects the registers present at that time.
    kkt.addItem(tr("Название ККТ"), QString(), QStringLiteral("kkt_uuid"), {}, Basic, true).setOnlyVariants(true);
    addPrintModes(kkt.addItem(tr("Тип печати"), tr("Картинкой"), QStringLiteral("type_print"), QStringLiteral("image"),
                              Basic, true));

    AMenu& zpl = type.addOption(tr("ZPL"), QStringLiteral("zpl"));
    zpl.addItem(tr("IP адрес"), zplAddress, QStringLiteral("ip_address"), {}, Basic, true);
    zpl.addItem(tr("IP порт"), 9100, QStringLiteral("ip_port"), {}, Basic, true);
    // The two tape types store texts of their own, so that a stored printer
    // shows its type again.
    AMenuItem& tapeType = zpl.addItem(tr("Тип ленты"), tr("Фиксированная длина"), QStringLiteral("tape_type"),
                                      QStringLiteral("fixed"), Basic, true);
    tapeType.addOption(tr("Фиксированная длина"), QStringLiteral("fixed"))
        .addItem(tr("Высота этикетки"), 60, QStringLiteral("tape_height"), {}, Basic, true);
    tapeType.addOption(tr("Непрерывная лента"), QStringLiteral("continuous"));
    zpl.addItem(tr("Ширина ленты"), 60, QStringLiteral("tape_width"), {}, Basic, true);
    zpl.addItem(tr("Разрешение"), 203, QStringLiteral("dpi"), {}, Basic, true);
    zpl.addTitle(tr("Дополнительные настройки"), Extended);
    zpl.addItem(tr("Ожидание принтера, мс."), 4000, QStringLiteral("connect_timeout_ms"), {}, Extended, false);

    menu.addTitle(tr("Типы отчетов"), Basic);
    menu.addItem(tr("Предчек"), false, QStringLiteral("for_predcheck"), {}, Basic, false);
    menu.addItem(tr("Цех"), false, QStringLiteral("for_department"), {}, Basic, false)
        .addOption(QStringLiteral("false"), false);
    menu.addItem(tr("Отчёты"), false, QStringLiteral("for_x_report"), {}, Basic, false);
    menu.addItem(tr("Слип банковский (эквайринг)"), false, QStringLiteral("for_acquring"), {}, Basic, false);
    menu.addItem(tr("Чек ЕГАИС"), false, QStringLiteral("for_egais"), {}, Basic, false);
    menu.addItem(tr("Шаблон фискального чека"), false, QStringLiteral("for_fake_fiscal"), {}, Basic, false);

    storeMinUsefulLevel(Basic);
    refresh();
}

AMenuItem* BasePrintSettings::departmentItem()
{
    return root().findByKey(QStringLiteral("for_department"));
}

// Stored values by key, for applyDefaults(). A key missing from this table, such as kkt_uuid, is
// not touched there, which is why reset() empties that one by itself. The plain values repeat
// those given in the constructor, so a new default has to be changed in both places.
QHash<QString, QVariant> BasePrintSettings::defaults() const
{
    return {
        {QStringLiteral("uuid"), QString()},
        {QStringLiteral("name"), tr("Принтер", "a new printer's name")},
        {QStringLiteral("type"), QStringLiteral("pos")},
        {QStringLiteral("interface"), QStringLiteral("TCP/IP")},
        {QStringLiteral("ip_address"), posAddress},
        {QStringLiteral("ip_port"), 9100},
        {QStringLiteral("type_print"), QStringLiteral("image")},
        {QStringLiteral("is_have_cashdraw"), false},
        {QStringLiteral("tape_width"), QStringLiteral("80")},
        {QStringLiteral("tape_width_pix"), QStringLiteral("512")},
        {QStringLiteral("chunks_delay_ms"), 25},
        {QStringLiteral("connect_timeout_ms"), 4000},
        {QStringLiteral("for_x_report"), false},
        {QStringLiteral("for_predcheck"), false},
        {QStringLiteral("for_department"), false},
        {QStringLiteral("for_acquring"), false},
        {QStringLiteral("for_egais"), false},
        {QStringLiteral("for_fake_fiscal"), false},
        {QStringLiteral("printer_name"), QString()},
        {QStringLiteral("tape_type"), QStringLiteral("fixed")},
        {QStringLiteral("tape_height"), 60},
        {QStringLiteral("dpi"), 203},
    };
}

// Sets the value and clears the error text of items that exist in the tree, skipping other keys.
// The order is that of the hash, so no entry may rely on another having been set before it.
void BasePrintSettings::applyDefaults()
{
    const QHash<QString, QVariant> values = defaults();
    for (auto entry = values.cbegin(); entry != values.cend(); ++entry) {
        if (AMenuItem* item = root().findByKey(entry.key())) {
            item->setStoredValue(entry.value());
            item->setErrorText(QString());
        }
    }
}

void BasePrintSettings::fillKktOptions()
{
    AMenuItem* item = root().findByKey(QStringLiteral("kkt_uuid"));
    if (!item)
        return;
    // Cleared first, or each reset() and load() would add the registers once more.
    item->clearOptions();
    for (int row = 0; m_registers && row < m_registers->count(); ++row) {
        if (const Kkt::IDevice* device = m_registers->deviceAt(row))
            item->addOption(device->name(), device->uuid());
    }
}

void BasePrintSettings::reset()
{
    setMinUsefulLevel(Basic);
    // Every item is cleared here because applyDefaults() reaches only the keys in defaults().
    for (AMenuItem* item : root().allItems())
        item->setErrorText(QString());
    applyDefaults();
    fillDepartments();
    fillKktOptions();
    // A new register printer starts without a register.
    if (AMenuItem* kkt = root().findByKey(QStringLiteral("kkt_uuid")))
        kkt->setValue(QString());
    refresh();
}

// The printer must not be null. Defaults go in first, so that a setting that has one but is
// missing from the printer's data does not keep the value of the printer shown before; the data
// then overrides them. Data without chunks_delay_ms, for example, shows 25.
void BasePrintSettings::load(const IPrinterDevice* device)
{
    setMinUsefulLevel(Basic);
    applyDefaults();
    for (auto entry = device->data.constBegin(); entry != device->data.constEnd(); ++entry)
        setValueByKey(entry.key(), entry.value().toVariant());
    fillDepartments(device);
    fillKktOptions();
    // These three are fields of the printer and not part of data: createDevice() removes them from
    // it.
    setValueByKey(QStringLiteral("uuid"), device->uuid);
    setValueByKey(QStringLiteral("type"), device->type);
    setValueByKey(QStringLiteral("name"), device->name);
    // The loop above set kkt_uuid before the register options were rebuilt, so it is set once more
    // now that they are there to choose from.
    const QString kktUuid = device->data.value(QStringLiteral("kkt_uuid")).toString();
    if (device->type == QLatin1String("kkt") && !kktUuid.isEmpty())
        setValueByKey(QStringLiteral("kkt_uuid"), kktUuid);
    refresh();
}

// All checks run even after one has failed, so that the form shows its errors together; once
// false, the result stays false. The list holds the printers whose names must not be taken again.
bool BasePrintSettings::validate(QList<IPrinterDevice*> list)
{
    // The whole check runs inside one model reset, so nothing may return before endResetModel()
    // below; the views would be left in the middle of the reset.
    beginResetModel();
    // Each check says what is wrong now.
    clearErrors();
    const AMenuItem* uuidItem = root().findByKey(QStringLiteral("uuid"));
    AMenuItem* nameItem = root().findByKey(QStringLiteral("name"));
    const QString uuid = uuidItem ? uuidItem->value().toString() : QString();
    const QString name = nameItem ? nameItem->value().toString() : QString();

    bool result = nameItem != nullptr;
    // The printer with the form's own uuid may keep its name. Editing "Bar" with uuid A passes
    // when only A is called "Bar" and fails when B is too; a new printer has an empty uuid and so
    // clashes with any listed one of that name.
    if (nameItem && name.isEmpty()) {
        nameItem->setErrorText(tr("Имя не может быть пустым"));
        result = false;
    } else if (nameItem && std::any_of(list.cbegin(), list.cend(), [&](const IPrinterDevice* printer) {
                   return printer->name == name && printer->uuid != uuid;
               })) {
        nameItem->setErrorText(tr("Имя уже занято"));
        result = false;
    }

    const AMenuItem* type = root().findByKey(QStringLiteral("type"));
    const QString printerType = type ? type->additionalData().toString() : QString();
    AMenuItem* kkt = root().findByKey(QStringLiteral("kkt_uuid"));
    AMenuItem* printerName = root().findByKey(QStringLiteral("printer_name"));
    // Only the chosen type is checked: an empty kkt_uuid is no error for an ESC/POS printer.
    if (printerType == QLatin1String("kkt") && kkt && kkt->additionalData().toString().isEmpty()) {
        kkt->setErrorText(tr("Выберите ККТ"));
        result = false;
    } else if (printerType == QLatin1String("system") && printerName
               && printerName->additionalData().toString().isEmpty()) {
        printerName->setErrorText(tr("Выберите принтер"));
        result = false;
    }
    // The printer's address as typed: its host and port.
    if (!KktPrintingShared::AddressCheck::checkForm(root()))
        result = false;
    endResetModel();
    revealErrors();
    return result;
}

bool BasePrintSettings::validate()
{
    // With no printers to compare with, the name is checked only for being empty.
    return validate({});
}

// Flattens the tree to one object by key, then folds the department flags into a list of ids. With
// for_department_id_7 true and for_department_id_9 false, both keys vanish and dapartment_ids
// becomes [7]; for_department itself does not match the pattern and stays.
QJsonObject BasePrintSettings::toJson()
{
    QJsonObject object = QJsonObject::fromVariantHash(root().values());
    QJsonArray departments;
    // A copy of the keys, since the loop removes entries from the object.
    const QStringList keys = object.keys();
    for (const QString& key : keys) {
        const QRegularExpressionMatch match = m_departmentKeyPattern.match(key);
        if (!match.hasMatch())
            continue;
        if (object.value(key).toBool())
            departments.append(match.captured(1).toInt());
        object.remove(key);
    }
    object.insert(QStringLiteral("dapartment_ids"), departments);
    return object;
}

} // namespace Printing
