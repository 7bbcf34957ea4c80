/*
 * Builds and drives the settings form of a register as one tree of items, where the chosen option
 * of the "type" item leads to one of four family sub-trees. Each load fills the choices and ports
 * before it writes the values that must stand, validate() marks the failing items, and toJson()
 * flattens the tree into the settings object. The same tree serves one register after another, so
 * both loads and validate() clear the earlier error texts before they set anything new.
 */
#include "devices/kkt/basesettings.h"

#include "devices/makers/orbek/localpathsettings.h"

#include "devices/kkt/idevice.h"
#include "devices/shared/nativeserialport.h"
#include "devices/shared/addresscheck.h"

#include <algorithm>

namespace Kkt {

using KktPrintingShared::AMenu;
using KktPrintingShared::AMenuItem;
using KktPrintingShared::Basic;

namespace {

const QString uuidKey = QStringLiteral("uuid");
const QString nameKey = QStringLiteral("name");
const QString legalEntityKey = QStringLiteral("legal_entity_id");
const QString fiscalUserKey = QStringLiteral("fiscal_user_id");
const QString typeKey = QStringLiteral("type");

// Without a port instance the list is empty, so callers handle "no ports" and "no port support"
// alike.
QStringList availablePortNames()
{
    KktPrintingShared::NativeSerialPort* ports = KktPrintingShared::NativeSerialPort::instance();
    return ports ? ports->availablePorts() : QStringList();
}

} // namespace

BaseSettings::BaseSettings(QObject* parent) : VLRecursiveSettingsModel(AMenu(), parent)
{
    storeMinUsefulLevel(Basic);

    AMenu& menu = root();
    menu.addItem(uuidKey, QString(), uuidKey, {}, 999, true);
    menu.addItem(tr("Название"), tr("ККТ"), nameKey, {}, Basic, true);
    menu.addItem(tr("Юридическое лицо"), QString(), legalEntityKey, {}, Basic, true);
    menu.addItem(tr("Пользователь"), QString(), fiscalUserKey, {}, Basic, true);
    // `type` refers to an item of the root, so it is used only until the next addItem() on the
    // root; the four option menus taken from it are kept as pointers instead.
    AMenuItem& type = menu.addItem(tr("Тип"), tr("Орбек"), typeKey, QStringLiteral("orbek"), Basic, true);
    // The first text is shown and the second is stored. validate() compares the stored one to
    // choose the family, so it stays untranslated.
    AMenu* orbek = &type.addOption(tr("Орбек"), QStringLiteral("orbek"));
    AMenu* kassatka = &type.addOption(tr("Кассатка"), QStringLiteral("kassatka"));
    AMenu* rrElectro = &type.addOption(QStringLiteral("RR Electro"), QStringLiteral("rr_electro"));
    AMenu* mitsu = &type.addOption(QStringLiteral("Mitsu"), QStringLiteral("mitsu"));
    // Sub-menus live in the type item's option map, whose nodes keep their
    // places when the root grows.
    menu.addItem(tr("Денежный ящик"), false, QStringLiteral("is_have_cashdraw"), {}, Basic, false);

    m_orbek.setRoot(orbek);
    m_orbek.build();
    m_kassatka.setRoot(kassatka);
    m_kassatka.build();
    m_rrElectro.setRoot(rrElectro);
    m_rrElectro.build();
    m_mitsu.setRoot(mitsu);
    m_mitsu.build();
}

BaseSettings::~BaseSettings() = default;

void BaseSettings::fillComPortOptions()
{
    AMenuItem* port = root().findByKey(QStringLiteral("com_port"));
    if (!port)
        return;
    const QStringList names = availablePortNames();
    port->clearOptions();
    for (const QString& name : names)
        port->addOption(name, name);
    // The first port becomes the value, or an empty text when there is none: with COM3 and COM5
    // present it is COM3. A stored port must therefore be written after this call.
    port->setValue(names.isEmpty() ? QString() : names.first());
}

// A failed check lowers the result and goes on instead of returning, so one pass marks all the
// items and reaches endResetModel(). The list must hold no null device, as names and ids are read
// straight from its entries.
bool BaseSettings::validate(QList<IDevice*> devices)
{
    beginResetModel();
    // Each check says what is wrong now: a reason of an earlier check that
    // no longer holds goes.
    clearErrors();
    // Empty for a new register. An edited register with uuid u1 and name A does not clash with its
    // own entry in the list, but does with u2 if that is also named A.
    const QString ownUuid = root().findByKey(uuidKey) ? root().findByKey(uuidKey)->value().toString() : QString();

    // Another register (not the one on screen) already has it.
    const auto takenByAnother = [&](const auto& same) {
        return std::any_of(devices.cbegin(), devices.cend(),
                           [&](const IDevice* device) { return same(device) && device->uuid() != ownUuid; });
    };

    bool result = true;
    AMenuItem* name = root().findByKey(nameKey);
    if (!name) {
        result = false;
    } else {
        // size() counts UTF-16 units, so a name of 64 passes and one of 65 fails. The comparison
        // with other names is exact, so names that differ only in case count as different.
        const QString text = name->value().toString();
        if (text.isEmpty()) {
            name->setErrorText(tr("Имя не может быть пустым"));
            result = false;
        } else if (text.size() > MaxNameLength) {
            name->setErrorText(tr("Имя длиннее %1 символов").arg(MaxNameLength));
            result = false;
        } else if (takenByAnother([&](const IDevice* device) { return device->name() == text; })) {
            name->setErrorText(tr("Имя уже занято"));
            result = false;
        }
    }

    AMenuItem* legalEntity = root().findByKey(legalEntityKey);
    if (!legalEntity) {
        result = false;
    } else {
        // The id is read from the item's additional data, not from the title in its value. toInt()
        // turns missing or non-numeric data into 0, which is why 0 means that nothing is chosen.
        const int id = legalEntity->additionalData().toInt();
        if (id == 0) {
            legalEntity->setErrorText(tr("Необходимо указать юр.лицо"));
            result = false;
        } else if (takenByAnother([&](const IDevice* device) { return device->legalEntityId() == id; })) {
            legalEntity->setErrorText(tr("Юр.лицо уже занято"));
            result = false;
        }
    }

    const AMenuItem* type = root().findByKey(typeKey);
    // Only the chosen family's tree is checked, so gaps left under another family do not block a
    // save. The address check below runs even after a failure here, so both can report in one
    // pass.
    const QString family = type ? type->additionalData().toString() : QString();
    if (family == QLatin1String("kassatka") && !m_kassatka.validate())
        result = false;
    else if (family == QLatin1String("orbek") && !m_orbek.validate())
        result = false;
    else if (family == QLatin1String("rr_electro") && !m_rrElectro.validate())
        result = false;
    else if (family == QLatin1String("mitsu") && !m_mitsu.validate())
        result = false;
    // The register's address as typed: a port, a host, the web address.
    if (!KktPrintingShared::AddressCheck::checkForm(root()))
        result = false;

    // The reset is closed before revealErrors(), so that views have a settled model again when the
    // errors are brought up.
    endResetModel();
    revealErrors();
    return result;
}

// Not a pure read: for an "orbek" register each call also records the settings with
// LocalPathSettings.
QJsonObject BaseSettings::toJson()
{
    const QJsonObject settings = QJsonObject::fromVariantHash(root().values());
    // What this terminal's screen writes of the first maker's paths and
    // servers may reach its library; the same keys from another terminal may not.
    if (settings.value(QStringLiteral("type")).toString() == QLatin1String("orbek"))
        Orbek::LocalPathSettings::remember(settings);
    return settings;
}

QHash<QString, QVariant> BaseSettings::commonDefaults() const
{
    return {
        {uuidKey, QString()},
        {nameKey, tr("ККТ", "a new register's name")},
        {typeKey, QStringLiteral("orbek")},
    };
}

void BaseSettings::loadNew()
{
    setMinUsefulLevel(Basic);
    // A new register's form shows none of the reasons of the last one.
    clearErrors();
    fillLegalEntityOptions();
    fillFiscalUserOptions();
    fillComPortOptions();
    const QStringList ports = availablePortNames();
    // Each family loads its defaults before it gets the ports, because setComPorts() selects the
    // first port and a default applied later would replace that selection.
    m_orbek.load();
    m_orbek.showDriverVersion();
    m_orbek.setComPorts(ports);
    m_kassatka.load();
    m_rrElectro.load();
    m_rrElectro.setComPorts(ports);
    m_mitsu.load();
    m_mitsu.setComPorts(ports);
    const QHash<QString, QVariant> defaults = commonDefaults();
    for (auto entry = defaults.cbegin(); entry != defaults.cend(); ++entry) {
        if (AMenuItem* item = root().findByKey(entry.key())) {
            item->setStoredValue(entry.value());
            item->setErrorText(QString());
        }
    }
    refresh();
}

void BaseSettings::loadDevice(const IDevice* device)
{
    setMinUsefulLevel(Basic);
    clearErrors();
    // Ports and choices come before the stored values. Filling the ports selects the first one, so
    // a stored COM5 written earlier would be lost to COM3.
    const QStringList ports = availablePortNames();
    m_orbek.showDriverVersion();
    m_orbek.setComPorts(ports);
    m_rrElectro.setComPorts(ports);
    m_mitsu.setComPorts(ports);
    fillLegalEntityOptions();
    fillFiscalUserOptions();
    fillComPortOptions();
    const QJsonObject data = device->data();
    for (auto entry = data.constBegin(); entry != data.constEnd(); ++entry)
        setValueByKey(entry.key(), entry.value().toVariant());
    // Written after `data`, so the row's own fields win when `data` holds the same key, for
    // example another "name".
    const DeviceRow& row = device->row();
    setValueByKey(uuidKey, row.uuid);
    setValueByKey(typeKey, row.type);
    setValueByKey(nameKey, row.name);
    setValueByKey(legalEntityKey, row.legalEntityId);
    setValueByKey(fiscalUserKey, row.fiscalUserId);
    refresh();
}

} // namespace Kkt
