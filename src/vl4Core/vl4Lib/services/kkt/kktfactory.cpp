/*
 * Keeps the list of fiscal registers in step with their stored rows. A load hands its rows to
 * rebuild(), which reuses device objects whose driver settings are unchanged, makes the others and
 * swaps the whole list at once. Edits run the other way: each fills a record from the device,
 * passes it to store() and touches the list only in the step that follows the write.
 * insertKktIntoSync() merges into the stored row instead and leaves the list alone. Receipts
 * awaiting a check are held by device uuid, apart from the rows, so a rebuild does not lose them.
 */
#include "services/kkt/kktfactory.h"

#include "devices/kkt/idevice.h"
#include "devices/shared/continuation.h"
#include "devices/shared/tablerow.h"
#include "devices/tables/device-roles.h"
#include "exceptions/appexception.h"
#include "models/legalentitymodel.h"
#include "models/syncmodel.h"
#include "models/usermodel.h"
#include "repos/devicerowreader.h"
#include "repos/devicerowwriter.h"
#include "services/kkt/synckktdevice.h"
#include "utils/logmessage.h"
#include "utils/onobjectthread.h"

#include <QJsonDocument>
#include <QPointer>
#include <QSqlQuery>

namespace Kkt {

namespace {

// The match is exact and case-sensitive. rebuild() skips a row whose type is not named here before
// it tries to make a device, so a new driver's type key must be added here or its registers never
// appear in the list.
bool isKnownType(const QString& type)
{
    return type == QLatin1String("orbek") || type == QLatin1String("kassatka") || type == QLatin1String("mitsu")
           || type == QLatin1String("rr_electro");
}

} // namespace

KktFactory::KktFactory(LegalEntityModel* legalEntities, UserModel* users, SyncModel* outbox, QObject* parent)
    : BaseFactory(parent), m_legalEntities(legalEntities), m_users(users), m_outbox(outbox)
{
    qRegisterMetaType<Kkt::KktFactory*>();
}

QHash<int, QByteArray> KktFactory::roleNames() const
{
    QHash<int, QByteArray> names = BaseFactory::roleNames();
    names.insert(CheckReceiptsRole, QByteArrayLiteral("checkReceipts"));
    names.insert(CheckCountRole, QByteArrayLiteral("checkCount"));
    return names;
}

void KktFactory::setChecks(const QString& deviceUuid, const QStringList& receipts)
{
    const int before = checkCount();
    // An empty list removes the key, so m_checks holds only registers that have something to
    // check.
    if (receipts.isEmpty())
        m_checks.remove(deviceUuid);
    else
        m_checks.insert(deviceUuid, receipts);
    // The row is announced even when the total stays the same: two receipts replaced by two others
    // change the text of the row but not checkCount(), so dataChanged goes out and
    // checkCountChanged does not.
    for (int row = 0; row < count(); ++row) {
        if (deviceAt(row)->uuid() == deviceUuid)
            emit dataChanged(index(row), index(row), {CheckReceiptsRole, CheckCountRole});
    }
    if (checkCount() != before)
        emit checkCountChanged();
}

int KktFactory::checkCount() const
{
    int count = 0;
    for (const QStringList& receipts : m_checks)
        count += int(receipts.size());
    return count;
}

QVariant KktFactory::data(const QModelIndex& index, int role) const
{
    const IDevice* device = deviceAt(index.row());
    // The two roles of this class are answered before the lookup in the shared role table. A uuid
    // without an entry in m_checks yields an empty list, hence the text "" and the count 0; an
    // invalid index yields an empty QVariant.
    if (role == CheckReceiptsRole)
        return device && index.isValid() ? m_checks.value(device->uuid()).join(QStringLiteral(", ")) : QVariant();
    if (role == CheckCountRole)
        return device && index.isValid() ? int(m_checks.value(device->uuid()).size()) : QVariant();
    const DeviceRole* found = KktPrintingShared::findRow(deviceRoles, &DeviceRole::role, role);
    if (!index.isValid() || !device || !found)
        return {};
    switch (found->name) {
    case DeviceRoleId::legalEntityName:
        if (device->legalEntityId() == 0 || !m_legalEntities)
            return QString();
        return m_legalEntities->getById(device->legalEntityId()).name;
    case DeviceRoleId::userName: {
        // No user model, a fiscal user id of 0 and a lookup that gives a user with id 0 all end in
        // the "current user" text below.
        const User user = m_users && device->fiscalUserId() != 0 ? m_users->getById(device->fiscalUserId()) : User();
        if (user.id != 0)
            return QStringLiteral("%1 %2").arg(user.lastname, user.firstname);
        return tr("Текущий пользователь");
    }
    default:
        return deviceRoleValue(device, role);
    }
}

QFuture<void> KktFactory::update()
{
    return m_reader.load<DeviceRow>(this, DeviceRowReader::read<DeviceRow>(SyncKktDevice::staticTableName, userId()),
                                    [this](const QList<DeviceRow>& loaded) { rebuild(loaded); });
}

void KktFactory::rebuild(const QList<DeviceRow>& rows)
{
    QList<IDevice*> built;
    for (const DeviceRow& row : rows) {
        if (!isKnownType(row.type))
            continue;
        QJsonObject settings = row.data;
        // The type comes from the row's own field and replaces any "type" inside the settings, so
        // that buildsSame() and createDevice() both judge by the row's type.
        settings.insert(QStringLiteral("type"), row.type);
        // A register keeps its device object while its driver settings stay:
        // the object runs the register's tasks one at a time, and a second
        // one would take the next task while the first still runs.
        IDevice* kept = deviceByUuid(row.uuid);
        if (kept && buildsSame(kept, settings)) {
            // The kept object takes over the fresh row, so changes outside the driver settings
            // still reach it. It skips connectDevice(), which only a newly made device goes
            // through.
            kept->row() = row;
            built.append(kept);
            continue;
        }
        IDevice* device = createDevice(settings);
        if (!device)
            continue;
        device->row() = row;
        connectDevice(device);
        built.append(device);
    }
    resetDevices(built);
    connectAll();
}

void KktFactory::updateStatus()
{
    for (IDevice* device : devices())
        device->addTask(device->statusTask(), true);
}

QFuture<void> KktFactory::store(const SyncKktDevice& record, bool insert, std::function<void()> listStep)
{
    // A failed write never reaches listStep. The second function lets the reader start a fresh
    // load in connection with this write.
    return DeviceRowWriter::store(this, m_outbox, record, insert ? DeviceRowWriter::Mode::Insert : DeviceRowWriter::Mode::Update,
                                  m_reader.ownWrite(std::move(listStep), [this] { update(); }));
}

QFuture<void> KktFactory::upsertInsert(IDevice* device)
{
    SyncKktDevice record;
    record.fromDevice(device);
    // The device may be destroyed before the write ends; the guarded pointer is then null and the
    // list stays as it is.
    const QPointer<IDevice> guarded(device);
    return store(record, true, [this, guarded] {
        // A device that is already listed by then is not appended a second time.
        if (guarded && indexOf(guarded) < 0)
            appendDevice(guarded);
    });
}

QFuture<void> KktFactory::upsertyUpdate(IDevice* device, int row)
{
    SyncKktDevice record;
    record.fromDevice(device);
    const QPointer<IDevice> guarded(device);
    const QString uuid = device->uuid();
    Q_UNUSED(row)
    return store(record, true, [this, guarded, uuid] {
        if (!guarded)
            return;
        // The row of the register being replaced as it stands now: the list
        // may have changed since the edit began.
        int current = -1;
        for (int at = 0; at < count(); ++at) {
            IDevice* listed = deviceAt(at);
            // The edited device is a different object from the listed one with the same uuid, so
            // the edited one itself is passed over in the search.
            if (listed != guarded.data() && listed->uuid() == uuid) {
                current = at;
                break;
            }
        }
        // With no other device under this uuid, the edited one is appended, unless it is in the
        // list already and nothing has to change.
        if (current >= 0)
            replaceDevice(current, guarded);
        else if (indexOf(guarded) < 0)
            appendDevice(guarded);
    });
}

QFuture<void> KktFactory::removeKkt(IDevice* device, int row)
{
    Q_UNUSED(row)
    SyncKktDevice record;
    record.fromDevice(device);
    const QPointer<IDevice> guarded(device);
    return store(record, false, [this, guarded] {
        if (guarded)
            takeDevice(guarded);
    });
}

QFuture<void> KktFactory::insertKktIntoSync(IDevice* device)
{
    // What the register told of itself goes onto its row as stored now: its
    // settings may have come from elsewhere since this device was built (the
    // cloud, another terminal), and must not be put back to this device's
    // image of them. A register removed meanwhile stays removed.
    SyncKktDevice reported;
    reported.fromDevice(device);
    // Merges the report into the stored record; returning false means that nothing is written.
    const auto over = [](SyncKktDevice& stored, const SyncKktDevice& record) {
        if (stored.row.deletedAt != 0)
            return false;
        stored.row.takeRegisterInfo(record.row);
        stored.row.updatedAt = record.row.updatedAt;
        return true;
    };
    return vl::onFailed(DeviceRowWriter::storeOver<SyncKktDevice>(m_outbox, reported, over), vl::guiContext(),
        [](const AppException& error) {
            VL_LOG_WARNING(
                "[KKT] op=insertKktIntoSync status=error msg=", error.message(), " desc=", error.description());
            // Raised again after logging so that the returned future still fails; without it the
            // caller would take the save for a success.
            error.raise();
        });
}

} // namespace Kkt
