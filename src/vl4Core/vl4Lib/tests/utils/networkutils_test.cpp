/*
 * Checks the IPv4 address and subnet helpers against a made-up set of interfaces, so the results
 * do not depend on the machine. The fixture installs that set through setNetworkInterfaceSource
 * before each of its tests and clears it afterwards. The last test runs without the fixture and
 * can only check what must hold on whatever machine it runs on.
 */
#include "utils/networkutils.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace {

QNetworkAddressEntry entry(const char* ip, const char* mask)
{
    QNetworkAddressEntry result;
    result.setIp(QHostAddress(QString::fromLatin1(ip)));
    // A null mask leaves the netmask unset, as the IPv6 entries below need.
    if (mask)
        result.setNetmask(QHostAddress(QString::fromLatin1(mask)));
    return result;
}

NetworkInterfaceInfo interfaceOf(const char* name, QNetworkInterface::InterfaceType type, bool up, bool loopback,
                                 QList<QNetworkAddressEntry> entries)
{
    NetworkInterfaceInfo info;
    info.name = QString::fromLatin1(name);
    info.type = type;
    info.up = up;
    info.loopback = loopback;
    info.entries = std::move(entries);
    return info;
}

class FakeInterfaces : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the expected lists below follow it, interface by interface and entry
        // by entry.
        const QList<NetworkInterfaceInfo> list = {
            interfaceOf("lo", QNetworkInterface::Loopback, true, true,
                        {entry("127.0.0.1", "255.0.0.0"), entry("::1", nullptr)}),
            interfaceOf("wlan0", QNetworkInterface::Wifi, true, false,
                        {entry("192.168.1.7", "255.255.255.0"), entry("fe80::1", nullptr),
                         entry("169.254.10.3", "255.255.0.0")}),
            interfaceOf("v6only", QNetworkInterface::Ethernet, true, false, {entry("2001:db8::5", nullptr)}),
            interfaceOf("eth1", QNetworkInterface::Ethernet, false, false, {entry("10.9.0.2", "255.255.0.0")}),
            interfaceOf("tun0", QNetworkInterface::Virtual, true, false,
                        {entry("10.8.0.6", "255.255.255.0"), entry("224.0.0.251", "255.255.255.255")}),
            interfaceOf("usb0", QNetworkInterface::Unknown, true, false, {entry("172.20.1.1", "255.255.0.0")}),
        };
        // The list is captured by copy because the source is called after SetUp has returned.
        setNetworkInterfaceSource([list] { return list; });
    }
    // The source outlives the fixture, so without this the fake list would leak into later tests.
    void TearDown() override { setNetworkInterfaceSource({}); }
};

} // namespace

TEST_F(FakeInterfaces, InterfaceListKeepsUpNonLoopbackEthernetWifiAndUnknownIpv4)
{
    const QJsonArray expected = {
        QJsonObject{{"name", "wlan0"}, {"ip", "192.168.1.7"}, {"mask", "255.255.255.0"}},
        QJsonObject{{"name", "wlan0"}, {"ip", "169.254.10.3"}, {"mask", "255.255.0.0"}},
        QJsonObject{{"name", "usb0"}, {"ip", "172.20.1.1"}, {"mask", "255.255.0.0"}},
    };
    EXPECT_EQ(networkInterfacesJson(), expected);
}

TEST_F(FakeInterfaces, LocalAddressesSkipLinkLocalMulticastAndDownInterfaces)
{
    EXPECT_EQ(localIpv4Addresses(), QStringList({"192.168.1.7", "10.8.0.6", "172.20.1.1"}));
}

TEST_F(FakeInterfaces, HostInLocalSubnet)
{
    struct Case {
        QStringList candidates;
        QString expected;
    };
    const QList<Case> cases = {
        {{"10.0.0.5", "192.168.1.20"}, "192.168.1.20"},
        {{"192.168.1.20", "10.8.0.1"}, "192.168.1.20"},
        {{"not an address", "10.8.0.200"}, "10.8.0.200"},
        {{"10.9.0.7"}, QString()},      // its interface is down
        {{"127.0.0.5"}, QString()},     // loopback entries never match
        {{"192.168.2.1"}, QString()},
        {{"2001:db8::9"}, QString()},   // not IPv4: compared as 0
        {{}, QString()},
    };
    for (const Case& c : cases) {
        const QString found = findHostInLocalSubnet(c.candidates);
        EXPECT_EQ(found, c.expected) << c.candidates.join(',').toStdString();
        // QString compares null and empty as equal, so the null result for no match needs its own
        // check.
        EXPECT_EQ(found.isNull(), c.expected.isNull());
    }
}

TEST(NetworkUtils, RealInterfacesAreReadWithoutFailing)
{
    setNetworkInterfaceSource({});
    for (const QString& address : localIpv4Addresses()) {
        EXPECT_FALSE(address.startsWith(QLatin1String("127.")));
        EXPECT_FALSE(address.startsWith(QLatin1String("169.254.")));
    }
    EXPECT_TRUE(findHostInLocalSubnet({QStringLiteral("127.0.0.1")}).isNull());
}
