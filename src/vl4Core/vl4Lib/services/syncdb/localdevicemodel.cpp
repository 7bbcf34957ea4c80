/*
 * Holds one list of devices fed from two sides: setDevices brings the configured terminals, and
 * the heartbeat and disconnect slots bring what is live. indexOf decides which row a device
 * belongs to, and markGone decides whether a departing one stays as offline or leaves the list.
 * configuredIds is what markGone goes by, so it must be rebuilt together with the rows. Every
 * change is announced to the views through the model's reset, insert, remove or dataChanged calls.
 */
#include "services/syncdb/localdevicemodel.h"

LocalDeviceModel::LocalDeviceModel(QObject* parent) : QAbstractListModel(parent)
{
    // Lets a LocalDevice travel through queued signal connections.
    qRegisterMetaType<LocalDevice>();
}

int LocalDeviceModel::rowCount(const QModelIndex&) const
{
    return int(devices.size());
}

QVariant LocalDeviceModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    if (row < 0 || row >= devices.size())
        return {};
    const LocalDevice& device = devices.at(row);
    switch (role) {
    case NameRole:
        return device.name;
    case UuidRole:
        return device.uuid;
    case TypeRole:
        return device.type;
    case IsMasterRole:
        return device.isMaster;
    case LastHeartbeatRole:
        return device.lastHeartbeat;
    case TerminalUserIdRole:
        return device.terminalUserId;
    case OnlineRole:
        return device.online;
    default:
        return {};
    }
}

QHash<int, QByteArray> LocalDeviceModel::roleNames() const
{
    return {{NameRole, "name"},
            {UuidRole, "uuid"},
            {TypeRole, "type"},
            {IsMasterRole, "isMaster"},
            {LastHeartbeatRole, "lastHeartbeat"},
            {TerminalUserIdRole, "terminalUserId"},
            {OnlineRole, "online"}};
}

int LocalDeviceModel::indexOf(const LocalDevice& device) const
{
    // The terminal user id goes first, so a terminal that comes back with a new transport id finds
    // its old row. Without a match the transport id is tried, which finds a row first heard under
    // that id alone.
    if (device.terminalUserId >= 0) {
        for (int i = 0; i < devices.size(); ++i) {
            if (devices.at(i).terminalUserId == device.terminalUserId)
                return i;
        }
    }
    if (!device.uuid.isEmpty()) {
        for (int i = 0; i < devices.size(); ++i) {
            if (devices.at(i).uuid == device.uuid)
                return i;
        }
    }
    return -1;
}

void LocalDeviceModel::setDevices(const QList<LocalDevice>& configured)
{
    // The live state is copied from this list after the rows have been cleared.
    const QList<LocalDevice> old = devices;
    beginResetModel();
    devices.clear();
    configuredIds.clear();
    QSet<QString> kept;
    for (LocalDevice device : configured) {
        // Whatever the caller passed, a device counts as online only if the old list had it
        // online.
        device.online = false;
        if (device.terminalUserId >= 0) {
            if (configuredIds.contains(device.terminalUserId))
                continue; // one row per terminal
            configuredIds.insert(device.terminalUserId);
            for (const LocalDevice& live : old) {
                if (live.online && live.terminalUserId == device.terminalUserId) {
                    device.uuid = live.uuid;
                    device.isMaster = live.isMaster;
                    device.lastHeartbeat = live.lastHeartbeat;
                    device.online = true;
                    kept.insert(live.uuid);
                    break;
                }
            }
        }
        devices << device;
    }
    // Devices that are online but not configured are carried over, offline ones are not. With 7
    // and 12 online, 9 offline, and 7 and 8 configured, the new rows are 7 online, 8 offline, 12
    // online. `kept` prevents a second row for a transport id already taken over above.
    for (const LocalDevice& live : old) {
        if (live.online && !configuredIds.contains(live.terminalUserId) && !kept.contains(live.uuid))
            devices << live;
    }
    endResetModel();
}

void LocalDeviceModel::onHeartbitDevice(const LocalDevice& device)
{
    if (device.uuid.isEmpty() && device.terminalUserId < 0)
        return; // nothing to know the device by again
    LocalDevice copy = device;
    copy.online = true;
    int row = indexOf(copy);
    if (row < 0) {
        row = int(devices.size());
        beginInsertRows(QModelIndex(), row, row);
        devices << copy;
        endInsertRows();
    } else {
        devices[row] = copy;
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed);
    }
    // A device heard before under its id alone and now under its terminal
    // user id (or the other way round) keeps one row.
    if (copy.uuid.isEmpty())
        return;
    // Runs from the end because markGone may remove the row at i, which shifts only rows already
    // visited.
    for (int i = int(devices.size()) - 1; i >= 0; --i) {
        LocalDevice& other = devices[i];
        if (i == row || other.uuid != copy.uuid)
            continue;
        // A removal above the current row moves it up by one: with row 2 and a duplicate at 0, row
        // becomes 1. `other` must not be used after this call, since its row may be gone.
        if (!markGone(i) && i < row)
            --row;
    }
}

bool LocalDeviceModel::markGone(int row)
{
    LocalDevice& device = devices[row];
    // The transport id is cleared so that a later device with the same id does not match this row;
    // its terminal user id still finds it.
    if (configuredIds.contains(device.terminalUserId)) {
        device.online = false;
        device.uuid.clear();
        device.isMaster = false;
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed);
        return true;
    }
    beginRemoveRows(QModelIndex(), row, row);
    devices.removeAt(row);
    endRemoveRows();
    return false;
}

void LocalDeviceModel::onDeviceDisconnected(const QString& uuid)
{
    if (uuid.isEmpty())
        return;
    for (int i = 0; i < devices.size(); ++i) {
        if (devices.at(i).uuid != uuid)
            continue;
        // The search ends here, as the row may have been removed and onHeartbitDevice leaves one
        // row per transport id.
        markGone(i);
        return;
    }
}

void LocalDeviceModel::setAllOffline()
{
    // The ids are collected first because each disconnect may remove rows from the list being
    // walked.
    QStringList gone;
    for (const LocalDevice& device : std::as_const(devices)) {
        if (device.online && !device.uuid.isEmpty())
            gone << device.uuid;
    }
    for (const QString& uuid : gone)
        onDeviceDisconnected(uuid);
}
