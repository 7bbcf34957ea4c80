/*
 * Keeps the list of fiscal registers as a Qt model and carries each device from settings to
 * retirement. An upsert builds a device, connects its signals and hands it to the store; once the
 * store has finished, the device is either in the list and starts its service run, or is retired.
 * Devices that leave the list move to m_retiring, where they can still end their tasks and be
 * found by uuid. Device signals come back through the slots, which find the sender's row and turn
 * the signal into dataChanged or a signal of the list. The list owns its devices, and the
 * destructor deletes both the listed and the retiring ones.
 */
#include "devices/kkt/basefactory.h"

#include "devices/kkt/driverregistry.h"
#include "devices/kkt/idevice.h"
#include "devices/makers/builtindrivers.h"
#include "devices/makers/mock/mockkktdevice.h"
#include "devices/shared/continuation.h"
#include "devices/shared/failedfuture.h"
#include "devices/shared/tablerow.h"
#include "devices/shared/textexception.h"
#include "devices/shared/whenfinished.h"
#include "devices/tables/device-roles.h"

#include <QPointer>
#include <algorithm>
#include <utility>
#include <QUuid>

namespace Kkt {

namespace {

// Whole seconds since the epoch, the unit of createdAt, updatedAt and deletedAt in the row.
qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// A future that has already failed, so callers of upsert and remove get a refusal the same way as
// a failed store. The text is translated here at run time, in QObject's context.
template <typename T>
QFuture<T> refused(const char* text)
{
    return KktPrintingShared::failedFuture<T>(KktPrintingShared::TextException(QObject::tr(text), QString()));
}

// The flags are independent, so several lines can come out: a full memory together with an OFD
// timeout gives two lines joined by a newline, and no flag at all gives "без ошибок".
QString fnStateDescription(const IDevice* device)
{
    QStringList lines;
    if (device->fnCriticalError())
        lines << QObject::tr("Критическая ошибка фискального накопителя");
    if (device->fnMemoryOverflow())
        lines << QObject::tr("Память фискального накопителя переполнена");
    if (device->fnNeedReplacement())
        lines << QObject::tr("Требуется срочная замена фискального накопителя");
    if (device->fnOfdTimeout())
        lines << QObject::tr("Превышено время ожидания ответа от ОФД");
    if (device->fnResourceExhausted())
        lines << QObject::tr("Исчерпан ресурс фискального накопителя");
    return lines.isEmpty() ? QObject::tr("без ошибок") : lines.join(QLatin1Char('\n'));
}

} // namespace

BaseFactory::BaseFactory(QObject* parent) : IFactory(parent)
{
    registerBuiltInDrivers();
}

BaseFactory::~BaseFactory()
{
    // Listed devices are owned through plain pointers; the retiring ones are held by QPointer,
    // because they may be destroyed before the list is, and deleting a null one does nothing.
    qDeleteAll(m_devices);
    // Devices taken out of the list that still run a task go with the list
    // too: their drivers let go of the register, and their callers hear that
    // the register went.
    const QList<QPointer<IDevice>> retiring = std::exchange(m_retiring, {});
    for (const QPointer<IDevice>& device : retiring)
        delete device.data();
}

// Null for a row outside the list, which includes the -1 that indexOf gives for a device not
// listed.
IDevice* BaseFactory::deviceAt(int row) const
{
    return row >= 0 && row < m_devices.size() ? m_devices.at(row) : nullptr;
}

// Searches the listed devices only, so upsert cannot edit a register that is already retiring.
IDevice* BaseFactory::deviceByUuid(const QString& uuid) const
{
    for (IDevice* device : m_devices) {
        if (device->uuid() == uuid)
            return device;
    }
    return nullptr;
}

// The listed device is asked for first because an edited register keeps its uuid: the replacement
// in the list and its retiring predecessor can both match, and the replacement must win.
IDevice* BaseFactory::knownDevice(const QString& uuid) const
{
    if (IDevice* listed = deviceByUuid(uuid))
        return listed;
    for (const QPointer<IDevice>& retiring : m_retiring) {
        if (retiring && retiring->uuid() == uuid)
            return retiring;
    }
    return nullptr;
}

// Compares pointers, not uuids, so a replacement and its predecessor are told apart; -1 when the
// device is not in the list.
int BaseFactory::indexOf(IDevice* device) const
{
    return int(m_devices.indexOf(device));
}

// When several registers belong to one legal entity, the first in list order is returned.
IDevice* BaseFactory::deviceByLegalEntityId(int legalEntityId) const
{
    for (IDevice* device : m_devices) {
        if (device->legalEntityId() == legalEntityId)
            return device;
    }
    return nullptr;
}

int BaseFactory::count() const
{
    return int(m_devices.size());
}

int BaseFactory::rowCount(const QModelIndex&) const
{
    return count();
}

// Built from the same deviceRoles table that deviceRoleValue searches, so a role's name and its
// value come from one entry.
QHash<int, QByteArray> BaseFactory::roleNames() const
{
    QHash<int, QByteArray> names;
    for (const DeviceRole& role : deviceRoles)
        names.insert(role.role, role.nameText);
    return names;
}

// Builds a device that is neither connected to the list nor in it yet; null when the registry
// gives none for the type. The settings are taken by value because they are cut down below.
IDevice* BaseFactory::createDevice(QJsonObject settings) const
{
    const QString type = settings.value(QStringLiteral("type")).toString();
    const bool isMock = settings.value(QStringLiteral("is_mock")).toBool(false);
    IDevice* device = nullptr;
    // The mock needs all three conditions: with is_mock set but mock mode off, the type goes to
    // the driver registry like any other.
    if (type == QLatin1String("orbek") && isMock && m_mockMode)
        device = new Mock::KktDevice(settings);
    else
        device = DriverRegistry::instance().create(type, settings);
    if (!device)
        return nullptr;

    DeviceRow& row = device->row();
    // Every build gets a fresh uuid and creation time; for an edit, upsert puts the old ones back
    // afterwards.
    row.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.terminalUserId = device->isShared() ? 0 : m_userId;
    row.name = settings.value(QStringLiteral("name")).toString();
    row.type = type;
    // Going through QVariant accepts an id written as a number or as text, 7 or "7"; a missing key
    // gives 0.
    row.legalEntityId = settings.value(QStringLiteral("legal_entity_id")).toVariant().toInt();
    row.fiscalUserId = settings.value(QStringLiteral("fiscal_user_id")).toVariant().toInt();
    // These five have their own place in the row or are set by the program, so data keeps only the
    // remaining settings. buildsSame removes the same keys before it compares, and the two lists
    // must stay alike or unchanged settings would look changed.
    for (const char* key : {"legal_entity_id", "fiscal_user_id", "uuid", "name", "type"})
        settings.remove(QLatin1String(key));
    row.data = settings;
    row.createdAt = row.updatedAt = nowSeconds();
    return device;
}

// Tells whether createDevice would build an equal device from these settings. A difference in the
// name or legal entity alone does not count, since those keys are removed first. The mock check is
// separate because mock mode is not part of the settings: the same data can give a mock or a real
// driver.
bool BaseFactory::buildsSame(const IDevice* device, const QJsonObject& settings) const
{
    const QString type = settings.value(QStringLiteral("type")).toString();
    const bool mock = type == QLatin1String("orbek") && settings.value(QStringLiteral("is_mock")).toBool(false) && m_mockMode;
    QJsonObject data = settings;
    for (const char* key : {"legal_entity_id", "fiscal_user_id", "uuid", "name", "type"})
        data.remove(QLatin1String(key));
    return device->type() == type && device->data() == data
           && (qobject_cast<const Mock::KktDevice*>(device) != nullptr) == mock;
}

// Without a uuid the settings add a register, with one they replace the listed register of that
// uuid. The device is built before anything is stored, so an unknown type leaves the list as it
// was.
QFuture<void> BaseFactory::upsert(const QJsonObject& settings)
{
    const QString uuid = settings.value(QStringLiteral("uuid")).toString();
    if (uuid.isEmpty()) {
        IDevice* device = createDevice(settings);
        if (!device)
            return refused<void>("Неизвестный тип устройства");
        connectDevice(device);
        return dropIfNotListed(upsertInsert(device), device);
    }

    IDevice* old = deviceByUuid(uuid);
    if (!old)
        return refused<void>("Устройство не найдено");
    // Creation time and row are taken from the old device, which stays in the list while the store
    // runs.
    const qint64 createdAt = old->row().createdAt;
    const int row = indexOf(old);
    IDevice* device = createDevice(settings);
    if (!device)
        return refused<void>("Неизвестный тип устройства");
    device->row().uuid = uuid;
    device->row().createdAt = createdAt;
    // The form carries the register's settings only. What the register told
    // of itself stays until it tells again: the card keeps showing it, the
    // row goes out with it, and a register found at the edited address with
    // another serial number is reported as such.
    device->row().takeRegisterInfo(old->row());
    connectDevice(device);
    return dropIfNotListed(upsertyUpdate(device, row), device);
}

// Hands the store's future on unchanged and settles the new device's fate when it finishes. This
// relies on the store having put the device into the list by then.
template <typename T>
QFuture<T> BaseFactory::dropIfNotListed(QFuture<T> stored, IDevice* device)
{
    // The new device starts its information update once it is in the list;
    // when the store failed it never gets there and is dropped.
    const QPointer<IDevice> guarded(device);
    KktPrintingShared::whenFinished(stored, this, [this, guarded](const KktPrintingShared::Settled<T>&) {
        if (!guarded)
            return;
        // The lookup is by pointer: after a failed edit the old device is still listed under the
        // same uuid, and a search by uuid would take it for the new one.
        if (indexOf(guarded) >= 0)
            startServiceRun(guarded);
        else
            guarded->retire();
    });
    return stored;
}

QFuture<void> BaseFactory::remove(const QString& uuid)
{
    const int row = int(std::find_if(m_devices.cbegin(), m_devices.cend(),
                                     [&](const IDevice* device) { return device->uuid() == uuid; })
                        - m_devices.cbegin());
    // With no match find_if returns the end, so the row equals the size: 3 for a list of three.
    if (row >= m_devices.size())
        return refused<void>("Устройство не найдено");
    IDevice* device = m_devices.at(row);
    if (device->hasPendingTasks())
        return refused<void>("Устройство занято, попробуйте позже");
    // The row is marked deleted before removeKkt gets the device, with one timestamp for the
    // change and the deletion.
    device->row().updatedAt = device->row().deletedAt = nowSeconds();
    return removeKkt(device, row);
}

// Must be called once for a device before it enters the list, as upsert does: appendDevice,
// replaceDevice and resetDevices connect nothing themselves.
void BaseFactory::connectDevice(IDevice* device)
{
    connect(device, &IDevice::kktConnectedChanged, this, &BaseFactory::onkktConnectedChanged);
    connect(device, &IDevice::silentChanged, this, &BaseFactory::onSilentChanged);
    connect(device, &IDevice::changed, this, &BaseFactory::onKktChanged);
    connect(device, &IDevice::serialNumberActuallyChanged, this, &BaseFactory::onSerialNumberChanged);
    connect(device, &IDevice::dateTimeIsError, this, &BaseFactory::onDateTimeIsError);
    // The task journal hears of every task, also from a device that has left
    // the list and is ending its last tasks; nothing once the list is gone.
    const QPointer<BaseFactory> list(this);
    // The context object is the device, not the list, so the disconnects in retireDevice leave
    // these two connections in place. They are direct because a queued call would be lost if the
    // device were deleted before it ran.
    connect(
        device, &IDevice::taskStartExecute, device,
        [list, device](QString uuid, QString taskName, QJsonDocument task) {
            if (list)
                emit list->deviceStartExecute(device->uuid(), uuid, taskName, task);
        },
        Qt::DirectConnection);
    connect(
        device, &IDevice::taskEndExecute, device,
        [list, device](QString uuid, QJsonDocument answer, int errorCode, QString error) {
            if (list)
                emit list->deviceEndExecute(device->uuid(), uuid, answer, errorCode, error);
        },
        Qt::DirectConnection);
}

void BaseFactory::startServiceRun(IDevice* device)
{
    // A device whose update is still under way is left to it: starting
    // another would only report a failure that is none.
    if (device->isInfoUpdateRunning())
        return;
    // The name is copied because the device may be gone when the run ends; the guard does the same
    // for the list.
    const QString name = device->name();
    const QPointer<BaseFactory> guard(this);
    vl::then(device->runServiceTasks(), [guard, name](bool ok) {
        if (!ok && guard)
            emit guard->error(tr("Не удалось установить соединение с ККТ \"%1\" и прочитать настройки").arg(name),
                              tr("Проверьте соединение"));
    });
}

// Can be repeated: startServiceRun passes over devices whose update is still running.
void BaseFactory::connectAll()
{
    for (int row = 0; row < count(); ++row)
        startServiceRun(deviceAt(row));
}

void BaseFactory::onKktChanged(bool needSave)
{
    auto* device = qobject_cast<IDevice*>(sender());
    if (!device)
        return;
    const int row = indexOf(device);
    // Stamped before the signal and the sync, so both see the new time. A device not yet listed,
    // or already replaced, has no row to refresh; the empty role list means that every role may
    // have changed.
    device->row().updatedAt = nowSeconds();
    if (row >= 0)
        emit dataChanged(indexOfRow(row), indexOfRow(row), {});
    if (needSave)
        insertKktIntoSync(device);
}

void BaseFactory::onSerialNumberChanged(QString oldValue, QString newValue)
{
    if (auto* device = qobject_cast<IDevice*>(sender()))
        emit serialNumberChanged(device->name(), oldValue, newValue);
}

void BaseFactory::onSilentChanged()
{
    auto* device = qobject_cast<IDevice*>(sender());
    const int row = device ? indexOf(device) : -1;
    // The isConnected role also depends on isSilent, so the row must be read again even though the
    // connection itself has not changed.
    if (row >= 0)
        emit dataChanged(indexOfRow(row), indexOfRow(row), {});
}

void BaseFactory::onkktConnectedChanged()
{
    auto* device = qobject_cast<IDevice*>(sender());
    if (!device)
        return;
    const int row = indexOf(device);
    // Connection signals go out for a device without a row too; only the refresh of the view needs
    // one.
    if (device->isConnected())
        emit kktConnected(device);
    else
        emit kktDisconnected(device);
    if (row >= 0)
        emit dataChanged(indexOfRow(row), indexOfRow(row), {});
}

void BaseFactory::onDateTimeIsError(QDateTime datetime)
{
    auto* device = qobject_cast<IDevice*>(sender());
    if (!device)
        return;
    const QString state = device->shiftStateName();
    // An expired shift is still an open one, so both states ask for closing; any other state name
    // gives false.
    const bool needCloseShift = state == QLatin1String("opened") || state == QLatin1String("expired");
    emit dateTimeIsError(device, datetime, needCloseShift);
}

// An unknown role or a null device gives an invalid QVariant. Values come partly from the row and
// partly from the device itself.
QVariant BaseFactory::deviceRoleValue(const IDevice* device, int role) const
{
    const DeviceRole* found = KktPrintingShared::findRow(deviceRoles, &DeviceRole::role, role);
    if (!device || !found)
        return {};
    const DeviceRow& row = device->row();
    switch (found->name) {
    case DeviceRoleId::uuid:
        return row.uuid;
    case DeviceRoleId::name:
        return row.name;
    case DeviceRoleId::type:
        return row.type;
    case DeviceRoleId::isConnected:
        // What the card tells: whether the register answers (a register
        // reached per exchange is not "not connected" between exchanges; a
        // connected one whose last exchange went unanswered is).
        return device->isReachable() && !device->isSilent();
    case DeviceRoleId::isBusy:
        return device->isBusy();
    // createDevice puts ids into the row for these, not names, so no value is given here.
    case DeviceRoleId::legalEntityName:
    case DeviceRoleId::userName:
        return {};
    case DeviceRoleId::deviceModel:
        return row.deviceModel;
    case DeviceRoleId::modelCode:
        return device->modelCode();
    case DeviceRoleId::serialNumber:
        return row.serialNumber;
    case DeviceRoleId::configurationVersion:
        return row.configurationVersion;
    case DeviceRoleId::ffdVersion:
        return row.ffdVersion;
    case DeviceRoleId::firmwareVersion:
        return device->firmwareVersion();
    case DeviceRoleId::receiptLineLength:
        return device->receiptLineLength();
    case DeviceRoleId::receiptLineLengthPix:
        return device->receiptLineLengthPix();
    case DeviceRoleId::deviceDateTime:
        return device->deviceDateTime();
    case DeviceRoleId::fnNumber:
        return row.fnNumber;
    case DeviceRoleId::fnFfdVersion:
        return device->fnFfdVersion();
    case DeviceRoleId::fnModel:
        return device->fnModel();
    case DeviceRoleId::fnContainsKeysUpdaterServerUri:
        return device->fnContainsKeysUpdaterServerUri();
    case DeviceRoleId::fnLivePhase:
        return device->fnLivePhase();
    case DeviceRoleId::fnNumberOfRegistrations:
        return device->fnNumberOfRegistrations();
    case DeviceRoleId::fnRegistrationsRemaining:
        return device->fnRegistrationsRemaining();
    case DeviceRoleId::fnValidityDate:
        return row.fnValidityDate;
    case DeviceRoleId::fnVersion:
        return row.fnVersion;
    case DeviceRoleId::fnCriticalError:
        return device->fnCriticalError();
    case DeviceRoleId::fnMemoryOverflow:
        return device->fnMemoryOverflow();
    case DeviceRoleId::fnNeedReplacement:
        return device->fnNeedReplacement();
    case DeviceRoleId::fnOfdTimeout:
        return device->fnOfdTimeout();
    case DeviceRoleId::fnResourceExhausted:
        return device->fnResourceExhausted();
    case DeviceRoleId::fnStateDescription:
        return fnStateDescription(device);
    case DeviceRoleId::shiftStateName:
        return device->shiftStateName();
    case DeviceRoleId::taskQueueCount:
        return device->taskQueueCount();
    case DeviceRoleId::registrationNumber:
        return row.registrationNumber;
    case DeviceRoleId::ofdName:
        return row.ofdName;
    case DeviceRoleId::lastSuccessConnectionAt:
        return row.lastSuccessConnectionAt;
    case DeviceRoleId::notSentCount:
        return row.notSentCount;
    case DeviceRoleId::networkError:
        return row.networkError;
    case DeviceRoleId::ofdError:
        return row.ofdError;
    case DeviceRoleId::fnError:
        return row.fnError;
    case DeviceRoleId::isTestRegister:
        // Decided by the class of the device, not by is_mock in its settings, because a device
        // built with mock mode off has a real driver despite that setting.
        return qobject_cast<const Mock::KktDevice*>(device) != nullptr;
    }
    return {};
}

// The new row is the old count, 3 for a list of three, and Qt requires it to be announced before
// the list changes.
void BaseFactory::appendDevice(IDevice* device)
{
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    m_devices.append(device);
    endInsertRows();
}

// Puts the device in the old one's place, so the register keeps its position in the view; a row
// outside the list appends instead.
void BaseFactory::replaceDevice(int row, IDevice* device)
{
    if (row < 0 || row >= count()) {
        appendDevice(device);
        return;
    }
    IDevice* old = m_devices.at(row);
    // Only a device for the same register, by uuid, gets the old one as predecessor, and it gets
    // it before the old one is retired.
    if (old != device && old->uuid() == device->uuid())
        device->setPredecessor(old);
    m_devices[row] = device;
    emit dataChanged(indexOfRow(row), indexOfRow(row), {});
    if (old != device)
        retireDevice(old);
}

// A device that is not listed is left alone, so a second call does not retire it twice.
void BaseFactory::takeDevice(IDevice* device)
{
    const int row = indexOf(device);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_devices.removeAt(row);
    endRemoveRows();
    retireDevice(device);
}

void BaseFactory::resetDevices(const QList<IDevice*>& devices)
{
    // Predecessors are set before the exchange, because deviceByUuid searches the list that is
    // about to be replaced.
    for (IDevice* device : devices) {
        IDevice* previous = deviceByUuid(device->uuid());
        if (previous && previous != device)
            device->setPredecessor(previous);
    }
    beginResetModel();
    const QList<IDevice*> old = std::exchange(m_devices, devices);
    endResetModel();
    // A device present in both lists lives on untouched: going from A, B to B, C retires only A.
    for (IDevice* device : old) {
        if (!m_devices.contains(device))
            retireDevice(device);
    }
}

void BaseFactory::retireDevice(IDevice* device)
{
    // It still reports the tasks it holds to the task journal, but no longer
    // changes the list.
    disconnect(device, &IDevice::kktConnectedChanged, this, nullptr);
    disconnect(device, &IDevice::silentChanged, this, nullptr);
    disconnect(device, &IDevice::changed, this, nullptr);
    disconnect(device, &IDevice::serialNumberActuallyChanged, this, nullptr);
    disconnect(device, &IDevice::dateTimeIsError, this, nullptr);
    // Entries whose device has been destroyed are dropped here, so the list does not grow with
    // each edit.
    m_retiring.removeIf([](const QPointer<IDevice>& gone) { return gone.isNull(); });
    // Noted before retire() is called, so that knownDevice finds the device while it ends its
    // tasks and the destructor can delete it if it is still there.
    m_retiring.append(device);
    device->retire();
}

} // namespace Kkt
