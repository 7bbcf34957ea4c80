/*
 * Checks how WaiterConfig turns JSON into a host, a host list, a port and a user id while the
 * device sits on a known subnet. FakeDevice replaces the process-wide source of network
 * interfaces, so it has to exist before a config is built: the same JSON gives another host on
 * another subnet.
 */
#include "services/syncdb/waiterconfig.h"
#include "utils/networkutils.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QNetworkAddressEntry entry(const char* ip, const char* mask)
{
    QNetworkAddressEntry result;
    result.setIp(QHostAddress(QString::fromLatin1(ip)));
    result.setNetmask(QHostAddress(QString::fromLatin1(mask)));
    return result;
}

// Installs a device with the given Wi-Fi address for the life of the object.
class FakeDevice
{
public:
    FakeDevice(const char* ip, const char* mask)
    {
        NetworkInterfaceInfo wifi;
        wifi.name = QStringLiteral("wlan0");
        wifi.up = true;
        wifi.type = QNetworkInterface::Wifi;
        wifi.entries = {entry(ip, mask)};
        NetworkInterfaceInfo loopback;
        loopback.name = QStringLiteral("lo");
        loopback.up = true;
        loopback.loopback = true;
        loopback.type = QNetworkInterface::Loopback;
        loopback.entries = {entry("127.0.0.1", "255.0.0.0")};
        // The lambda holds copies of both entries, so the source stays valid after the constructor
        // returns. Loopback comes first in the list, so code that just took the first interface
        // would report 127.0.0.1.
        setNetworkInterfaceSource([wifi, loopback] { return QList<NetworkInterfaceInfo>{loopback, wifi}; });
    }
    // An empty source ends the replacement, so that one case's addresses don't reach the next.
    ~FakeDevice() { setNetworkInterfaceSource({}); }
};

// Text that isn't a JSON object yields an empty object, which reads like {}.
WaiterConfig read(const char* json)
{
    return WaiterConfig(QJsonDocument::fromJson(QByteArray(json)).object());
}

} // namespace

TEST(WaiterConfigSection, HostAddressesAreCheckedAgainstTheLocalSubnets)
{
    struct Case {
        const char* deviceIp;
        const char* json;
        QString host;
        QStringList ipHosts;
        int port;
        int userId;
    };
    const QList<Case> cases = {
        {"10.0.0.7", R"({"host_ip":"10.0.0.5","port":3010})", "10.0.0.5", {}, 3010, 0},
        {"192.168.1.7", R"({"host_ip":"10.0.0.5","port":3010})", "", {}, 3010, 0},
        {"192.168.1.7", R"({"ip_hosts":["172.16.0.2","192.168.1.9"],"user_id":4})", "192.168.1.9",
         {"172.16.0.2", "192.168.1.9"}, 3000, 4},
        {"192.168.1.7", R"({"host_ip":"localhost","ip_hosts":["192.168.1.9"]})", "localhost", {}, 3000, 0},
        {"192.168.1.7", R"({"host_ip":"127.0.0.1"})", "127.0.0.1", {}, 3000, 0},
        {"192.168.1.7", R"({"host_ip":"demodata"})", "", {}, 3000, 0},
        {"192.168.1.7", R"({})", "", {}, 3000, 0},
        {"192.168.1.7", R"({"port":"3005","user_id":1.5})", "", {}, 3000, 0},
        {"192.168.1.7", R"({"host_ip":"","ip_hosts":"192.168.1.9"})", "", {}, 3000, 0},
    };
    for (const Case& c : cases) {
        FakeDevice device(c.deviceIp, "255.255.255.0");
        const WaiterConfig config = read(c.json);
        EXPECT_EQ(config.host_ip, c.host) << c.json;
        EXPECT_EQ(config.ip_hosts, c.ipHosts) << c.json;
        EXPECT_EQ(config.port, c.port) << c.json;
        EXPECT_EQ(config.user_id, c.userId) << c.json;
    }
}

TEST(WaiterConfigSection, DefaultListsTheDeviceAddressesAndViewsAllFourKeys)
{
    FakeDevice device("192.168.1.7", "255.255.255.0");
    const WaiterConfig config;
    EXPECT_EQ(config.name(), QStringLiteral("waiter-config"));
    // Only the Wi-Fi address is expected; the loopback one that FakeDevice also installs must be
    // left out.
    EXPECT_EQ(config.ip_hosts, QStringList{"192.168.1.7"});
    EXPECT_EQ(config.toJson(), QJsonObject({{"ip_hosts", QJsonArray{"192.168.1.7"}},
                                            {"port", 3000},
                                            {"host_ip", ""},
                                            {"user_id", 0}}));
}
