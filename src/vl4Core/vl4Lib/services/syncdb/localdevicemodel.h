#pragma once

#include "services/syncdb/localdevice.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>

// The devices of the venue for the settings and status screens: the terminals
// configured for the point ("point-terminal-config") and every device the
// local sync hears from. One row per device: a device is found again by its
// terminal user id (0 or more) or by its id on the transport; a sign of life
// that names neither is not listed. A configured device that goes away stays
// listed as offline; any other device leaves the list.
class LocalDeviceModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        NameRole = Qt::UserRole + 1, // 257
        UuidRole,
        TypeRole,
        IsMasterRole,
        LastHeartbeatRole,
        TerminalUserIdRole,
        OnlineRole,
    };

    explicit LocalDeviceModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the configured devices, keeping the live state of those online.
    void setDevices(const QList<LocalDevice>& configured);
    // The row of the device, or -1.
    int indexOf(const LocalDevice& device) const;
    const QList<LocalDevice>& rows() const { return devices; }

public slots:
    void onHeartbitDevice(const LocalDevice& device);
    void onDeviceDisconnected(const QString& uuid);
    // Every device goes offline (the transport stopped).
    void setAllOffline();

private:
    // A device that left: a configured one stays as offline (true), any other
    // row is removed (false).
    bool markGone(int row);

    QList<LocalDevice> devices;
    QSet<int> configuredIds;
};
