// A device that claims the id of a terminal that is away: two terminals of
// our own (separate processes on loopback, finding each other through the
// discovery beacon) work together; the second one quits. A device of the
// test's own connects to the first with the second's id and election id 0
// and answers "ok" to the change the first sends it. When the real second
// terminal is back from its store, it gets that change all the same, and
// every change after it.

#include "hostprocess.h"
#include "localsynctestutil.h"
#include "services/syncdb/lanidentity.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QWebSocket>

#include <iostream>
#include <memory>

using localsynctest::compactJson;
using localsynctest::waitFor;

// A namespace of its own: the test files of the area are built together.
namespace impostor {

const QString ItemStatus = QStringLiteral("SELECT status FROM receipt_item WHERE uuid = ?");
const QStringList ChangedTables{QStringLiteral("receipt_item"), QStringLiteral("receipt_item_status_at")};

int peerCount(const HostProcess& host, int from)
{
    return host.lastEvent(QStringLiteral("peers"), from).value("count").toInt();
}


class ImpostorTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (!HasFailure())
            return;
        for (const HostProcess* host : {t.get(), p.get()}) {
            if (host)
                std::cout << host->transcript(30000).toStdString() << std::endl;
        }
    }

    std::unique_ptr<HostProcess> terminal(const QString& name, int userId, quint16 wsPort)
    {
        const QStringList arguments{QStringLiteral("--uuid"), QStringLiteral("IMPOSTOR-TEST-%1").arg(name),
                                    QStringLiteral("--terminal-user-id"), QString::number(userId),
                                    QStringLiteral("--ws-port"), QString::number(wsPort),
                                    QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
                                    QStringLiteral("--loopback-only"),
                                    QStringLiteral("--discovery-port"), QString::number(discoveryPort),
                                    QStringLiteral("--announce-ms"), QStringLiteral("200"),
                                    QStringLiteral("--ping-ms"), QStringLiteral("300"),
                                    QStringLiteral("--reconnect-ms"), QStringLiteral("200"),
                                    QStringLiteral("--seed-items"), QStringLiteral("4"),
                                    QStringLiteral("--debounce-ms"), QStringLiteral("50"),
                                    QStringLiteral("--retry-ms"), QStringLiteral("200")};
        return std::make_unique<HostProcess>(dir.filePath(name), arguments);
    }

    QTemporaryDir dir;
    quint16 discoveryPort = freeUdpPort();
    std::unique_ptr<HostProcess> t;
    std::unique_ptr<HostProcess> p;
};

TEST_F(ImpostorTest, TheRealPeerGetsEveryChangeThatAnImpostorOfItsIdAcknowledged)
{
    t = terminal(QStringLiteral("T"), 1, freeTcpPort());
    p = terminal(QStringLiteral("P"), 2, freeTcpPort());
    ASSERT_TRUE(t->start()) << t->standardError().right(3000).toStdString();
    ASSERT_TRUE(p->start()) << p->standardError().right(3000).toStdString();
    const quint16 port = quint16(t->readyEvent().value("port").toInt());
    ASSERT_TRUE(t->waitForEvent([&](const QJsonObject&) { return peerCount(*t, 0) == 1; }, 60000));
    // A change of the first reaches the second: the second holds a position of its outbox.
    t->send(QStringLiteral("status item-0001"));
    ASSERT_TRUE(p->waitForValue(ItemStatus, {QStringLiteral("item-0001")}, QStringLiteral("preparing")));

    // The second terminal goes.
    int fromT = t->eventCount();
    ASSERT_TRUE(p->quit()) << p->standardError().right(3000).toStdString();
    ASSERT_TRUE(t->waitForEvent([&](const QJsonObject&) { return peerCount(*t, fromT) == 0; }, 30000, fromT));

    // The impostor: the second's id, election id 0, "ok" to every change.
    const QString realId = LanIdentity::senderId(QStringLiteral("kt"), QStringLiteral("IMPOSTOR-TEST-P"));
    QWebSocket impostor;
    QList<QJsonObject> received;
    QObject::connect(&impostor, &QWebSocket::textMessageReceived, [&](const QString& text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        received << message;
        if (message.value("type") == "request" && message.value("cmd") == "sync")
            impostor.sendTextMessage(compactJson({{"type", "response"},
                                                  {"cmd", "sync"},
                                                  {"request_id", message.value("request_id")},
                                                  {"status", "ok"},
                                                  {"to", message.value("from")},
                                                  {"from", realId}}));
    });
    impostor.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    ASSERT_TRUE(waitFor([&] { return impostor.state() == QAbstractSocket::ConnectedState; }));
    fromT = t->eventCount();
    impostor.sendTextMessage(compactJson({{"type", "handshake"}, {"from", realId}, {"role", "peer"},
                                          {"terminal_user_id", 0}, {"long_name", "kitchen"},
                                          {"terminal_name", "Kitchen 2"}}));
    ASSERT_TRUE(t->waitForEvent([&](const QJsonObject&) { return peerCount(*t, fromT) == 1; }, 30000, fromT));

    // The first changes two rows; the impostor acknowledges them.
    t->send(QStringLiteral("status item-0000"));
    t->send(QStringLiteral("status item-0002"));
    ASSERT_TRUE(t->waitForValue(ItemStatus, {QStringLiteral("item-0002")}, QStringLiteral("preparing")));
    EXPECT_TRUE(waitFor([&] {
        int changes = 0;
        for (const QJsonObject& message : std::as_const(received)) {
            for (const QJsonValue& item :
                 message.value("payload").toObject().value("data").toObject().value("receipt_item").toArray()) {
                const QString uuid = item.toObject().value("uuid").toString();
                changes += uuid == QLatin1String("item-0000") || uuid == QLatin1String("item-0002") ? 1 : 0;
            }
        }
        return changes >= 2;
    })) << "the impostor got the changes";
    ASSERT_TRUE(t->waitForEvent(
        [&](const QJsonObject& e) { return e.value("event") == "delivered" && e.value("receiver") == realId; }, 30000,
        fromT))
        << "the first terminal took the impostor's answer";
    fromT = t->eventCount();
    impostor.close();
    ASSERT_TRUE(t->waitForEvent([&](const QJsonObject&) { return peerCount(*t, fromT) == 0; }, 30000, fromT));

    // The real second terminal is back: it has both changes, and a later one.
    ASSERT_TRUE(p->start()) << p->standardError().right(3000).toStdString();
    EXPECT_TRUE(p->waitForValue(ItemStatus, {QStringLiteral("item-0000")}, QStringLiteral("preparing"), 60000))
        << "item-0000 is " << p->scalar(ItemStatus, {QStringLiteral("item-0000")}).toString().toStdString();
    EXPECT_TRUE(p->waitForValue(ItemStatus, {QStringLiteral("item-0002")}, QStringLiteral("preparing"), 60000));
    t->send(QStringLiteral("status item-0003"));
    EXPECT_TRUE(p->waitForValue(ItemStatus, {QStringLiteral("item-0003")}, QStringLiteral("preparing"), 60000));
    EXPECT_EQ(differingRows(*t, *p, ChangedTables).toStdString(), "");
    EXPECT_TRUE(t->quit()) << t->standardError().right(3000).toStdString();
    EXPECT_TRUE(p->quit()) << p->standardError().right(3000).toStdString();
}

} // namespace impostor
