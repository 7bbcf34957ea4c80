// Three terminals, each a process with its own store, inside a network
// namespace of the test's own: they find each other by beacon, take the
// ports 3000, 3001 and 3002 (the first busy makes the next one be taken),
// elect one master, and a status change on any of them reaches the other two
// stores. A terminal killed and started again catches up with what it missed.

#include "hostprocess.h"
#include "services/syncdb/lanidentity.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <iostream>
#include <memory>
#include <vector>

// A namespace of its own: the test files of the area are built together.
namespace peernetwork {

const QString ItemStatus = QStringLiteral("SELECT status FROM receipt_item WHERE uuid = ?");

struct Terminal
{
    std::unique_ptr<HostProcess> host;
    QString id;
};

bool isMasterNow(const HostProcess& host)
{
    const QJsonObject last = host.lastEvent(QStringLiteral("master"));
    return last.isEmpty() ? host.readyEvent().value("master").toBool() : last.value("value").toBool();
}

int peerCount(const HostProcess& host)
{
    return host.lastEvent(QStringLiteral("peers")).value("count").toInt();
}


class PeerNetworkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        space = std::make_unique<NetNamespace>();
        if (!space->failure().isEmpty())
            GTEST_SKIP() << "no network namespace of the test's own, so no peer network is started (never on "
                            "the machine's interfaces): "
                         << space->failure().toStdString();
    }

    void TearDown() override
    {
        // A failure shows what each terminal said.
        if (!HasFailure())
            return;
        for (const Terminal& terminal : terminals) {
            if (terminal.host)
                std::cout << terminal.host->transcript().toStdString() << std::endl;
        }
    }

    HostProcess* startTerminal(int n)
    {
        const QStringList arguments{QStringLiteral("--uuid"), QStringLiteral("UUID-%1").arg(n),
                                    QStringLiteral("--terminal-user-id"), QString::number(n),
                                    QStringLiteral("--terminal-name"), QStringLiteral("Kitchen %1").arg(n),
                                    QStringLiteral("--ws-port"), QStringLiteral("3000"),
                                    QStringLiteral("--seed-items"), QStringLiteral("6"),
                                    QStringLiteral("--debounce-ms"), QStringLiteral("50"),
                                    QStringLiteral("--ping-ms"), QStringLiteral("1000"),
                                    QStringLiteral("--reconnect-ms"), QStringLiteral("200"),
                                    QStringLiteral("--retry-ms"), QStringLiteral("200")};
        auto host = std::make_unique<HostProcess>(dir.filePath(QStringLiteral("t%1").arg(n)), arguments);
        EXPECT_TRUE(host->start(space->pid())) << host->standardError().right(3000).toStdString();
        terminals[n] = Terminal{std::move(host), LanIdentity::senderId(QStringLiteral("kt"), QStringLiteral("UUID-%1").arg(n))};
        return terminals[n].host.get();
    }

    HostProcess& at(int n) { return *terminals[n].host; }

    bool allSee(int peers)
    {
        for (int n = 1; n <= 3; ++n) {
            HostProcess& host = at(n);
            if (!host.waitForEvent([&](const QJsonObject&) { return peerCount(host) == peers; }, 60000))
                return false;
        }
        return true;
    }

    QTemporaryDir dir;
    std::unique_ptr<NetNamespace> space;
    Terminal terminals[4];
};

TEST_F(PeerNetworkTest, ThreeTerminalsFindEachOtherElectOneMasterAndShareEveryChange)
{
    // Started one after the other, all asking for port 3000.
    for (int n = 1; n <= 3; ++n)
        startTerminal(n);
    EXPECT_EQ(at(1).readyEvent().value("port").toInt(), 3000);
    EXPECT_EQ(at(2).readyEvent().value("port").toInt(), 3001) << "3000 is busy: the next port is taken";
    EXPECT_EQ(at(3).readyEvent().value("port").toInt(), 3002);

    ASSERT_TRUE(allSee(2)) << "every terminal registers the two others";
    ASSERT_TRUE(at(2).waitForEvent([&](const QJsonObject&) { return !isMasterNow(at(2)); }));
    ASSERT_TRUE(at(3).waitForEvent([&](const QJsonObject&) { return !isMasterNow(at(3)); }));
    EXPECT_TRUE(isMasterNow(at(1))) << "the lowest election id is the one master";
    EXPECT_FALSE(isMasterNow(at(2)));
    EXPECT_FALSE(isMasterNow(at(3)));

    // A change made on each terminal reaches the two other stores.
    for (int n = 1; n <= 3; ++n) {
        const QString item = QStringLiteral("item-%1").arg(n - 1, 4, 10, QLatin1Char('0'));
        at(n).send(QStringLiteral("status ") + item);
        for (int other = 1; other <= 3; ++other) {
            EXPECT_TRUE(at(other).waitForValue(ItemStatus, {item}, QStringLiteral("preparing")))
                << item.toStdString() << " on terminal " << other;
        }
    }

    // Relays and echoes (the master hands what it received to the cloud's
    // outbox, which it shares as well) are never applied twice. Every
    // terminal applies each foreign row once: two rows per status change (the
    // item and its status time).
    at(2).send(QStringLiteral("status item-0003"));
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(at(n).waitForValue(ItemStatus, {QStringLiteral("item-0003")}, QStringLiteral("preparing")));
    // A change of the master: its batches carry its echoes before the change.
    at(1).send(QStringLiteral("status item-0004"));
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(at(n).waitForValue(ItemStatus, {QStringLiteral("item-0004")}, QStringLiteral("preparing")));
    const int expectedTotals[4] = {0, 6, 6, 8};
    for (int n = 1; n <= 3; ++n) {
        EXPECT_TRUE(at(n).waitForEvent([&](const QJsonObject& e) {
            return e.value("event").toString() == "applied" && e.value("total").toInt() >= expectedTotals[n];
        })) << "terminal " << n;
        EXPECT_EQ(at(n).lastEvent(QStringLiteral("applied")).value("total").toInt(), expectedTotals[n])
            << "terminal " << n;
    }

    // A row a peer acknowledged stays unsent for the cloud.
    EXPECT_EQ(at(2).scalar(QStringLiteral("SELECT COUNT(*) FROM sync WHERE is_sync = 0 AND name = 'receipt_item'")),
              QVariant(qlonglong(2)));

    // Terminal 3 is killed; changes made meanwhile reach it when it is back.
    at(3).kill();
    ASSERT_TRUE(at(1).waitForEvent([&](const QJsonObject&) { return peerCount(at(1)) == 1; }));
    at(1).send(QStringLiteral("status item-0005"));
    at(2).send(QStringLiteral("status item-0001"));
    ASSERT_TRUE(at(2).waitForValue(ItemStatus, {QStringLiteral("item-0005")}, QStringLiteral("preparing")));
    ASSERT_TRUE(at(1).waitForValue(ItemStatus, {QStringLiteral("item-0001")}, QStringLiteral("ready")));
    EXPECT_EQ(at(3).scalar(ItemStatus, {QStringLiteral("item-0005")}), QVariant(QStringLiteral("pending")));

    const int before = at(3).eventCount();
    ASSERT_TRUE(at(3).start(space->pid())) << at(3).standardError().right(3000).toStdString();
    EXPECT_TRUE(at(3).waitForValue(ItemStatus, {QStringLiteral("item-0005")}, QStringLiteral("preparing")));
    EXPECT_TRUE(at(3).waitForValue(ItemStatus, {QStringLiteral("item-0001")}, QStringLiteral("ready")));
    ASSERT_TRUE(allSee(2));
    EXPECT_FALSE(isMasterNow(at(3)));
    EXPECT_TRUE(isMasterNow(at(1)));
    Q_UNUSED(before)

    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(at(n).quit()) << n << ": " << at(n).standardError().right(3000).toStdString();
}

} // namespace peernetwork
