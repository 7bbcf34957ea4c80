// The list of the venue's devices: one row per device, configured terminals
// kept as offline when they go, others removed.

#include "services/syncdb/localdevicemodel.h"

#include <gtest/gtest.h>

namespace {

LocalDevice device(const QString& name, const QString& uuid, int terminalUserId, qint64 heartbeat = 0,
                   bool master = false)
{
    LocalDevice d;
    d.name = name;
    d.uuid = uuid;
    d.type = QStringLiteral("kitchen");
    d.terminalUserId = terminalUserId;
    d.lastHeartbeat = heartbeat;
    d.isMaster = master;
    return d;
}

QVariant at(const LocalDeviceModel& model, int row, int role)
{
    return model.data(model.index(row), role);
}

} // namespace

TEST(LocalDeviceModel, OneRowPerDeviceWhateverItsSignsOfLife)
{
    LocalDeviceModel model;
    model.setDevices({device("Bar", {}, 5), device("Hall", {}, 6)});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_FALSE(at(model, 0, LocalDeviceModel::OnlineRole).toBool());

    // A heartbeat of a configured terminal updates its row, uuid and all.
    model.onHeartbitDevice(device("Bar terminal", "kt-X", 5, 100, true));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(at(model, 0, LocalDeviceModel::UuidRole).toString(), QStringLiteral("kt-X"));
    EXPECT_TRUE(at(model, 0, LocalDeviceModel::OnlineRole).toBool());
    EXPECT_TRUE(at(model, 0, LocalDeviceModel::IsMasterRole).toBool());

    // Heartbeat after heartbeat of a device that is not configured: one row.
    for (int i = 0; i < 5; ++i)
        model.onHeartbitDevice(device("Waiter", "wt-W", -1, 200 + i));
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(at(model, 2, LocalDeviceModel::LastHeartbeatRole).toLongLong(), 204);

    // A sign of life that names nothing to know the device by is not listed.
    model.onHeartbitDevice(device("Ghost", {}, -1));
    EXPECT_EQ(model.rowCount(), 3);

    // The same device later known by its terminal user id keeps one row.
    model.onHeartbitDevice(device("Hall", "wt-W", 6, 300));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(at(model, 1, LocalDeviceModel::UuidRole).toString(), QStringLiteral("wt-W"));
}

TEST(LocalDeviceModel, ConfiguredDevicesStayOfflineOthersLeave)
{
    LocalDeviceModel model;
    model.setDevices({device("Bar", {}, 5)});
    model.onHeartbitDevice(device("Bar", "kt-X", 5, 100, true));
    model.onHeartbitDevice(device("Peer", "kt-Y", 9, 100));

    model.onDeviceDisconnected(QStringLiteral("kt-nobody"));
    EXPECT_EQ(model.rowCount(), 2);

    model.onDeviceDisconnected(QStringLiteral("kt-X"));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_FALSE(at(model, 0, LocalDeviceModel::OnlineRole).toBool());
    EXPECT_TRUE(at(model, 0, LocalDeviceModel::UuidRole).toString().isEmpty());
    EXPECT_FALSE(at(model, 0, LocalDeviceModel::IsMasterRole).toBool());
    EXPECT_EQ(at(model, 0, LocalDeviceModel::LastHeartbeatRole).toLongLong(), 100) << "the last sign of life stays";

    // Reconfiguring keeps the live state of online devices and drops offline
    // ones that are no longer configured.
    model.onHeartbitDevice(device("Bar", "kt-X2", 5, 150));
    model.setDevices({device("Bar (renamed)", {}, 5)});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(at(model, 0, LocalDeviceModel::NameRole).toString(), QStringLiteral("Bar (renamed)"));
    EXPECT_EQ(at(model, 0, LocalDeviceModel::UuidRole).toString(), QStringLiteral("kt-X2"));
    EXPECT_TRUE(at(model, 0, LocalDeviceModel::OnlineRole).toBool());
    model.setDevices({});
    EXPECT_EQ(model.rowCount(), 2) << "only online rows stay";

    model.onDeviceDisconnected(QStringLiteral("kt-Y"));
    model.setAllOffline();
    model.setDevices({});
    EXPECT_EQ(model.rowCount(), 0);

    EXPECT_FALSE(model.data(model.index(-1), LocalDeviceModel::NameRole).isValid());
    EXPECT_FALSE(model.data(model.index(0), 256).isValid());
    EXPECT_EQ(model.roleNames().value(LocalDeviceModel::LastHeartbeatRole), QByteArray("lastHeartbeat"));
    EXPECT_EQ(int(LocalDeviceModel::NameRole), 257);
    EXPECT_EQ(int(LocalDeviceModel::OnlineRole), 263);
}
