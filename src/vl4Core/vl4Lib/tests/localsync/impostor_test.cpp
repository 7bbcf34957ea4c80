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
#include "services/syncdb/mqtt/localsyncmqttmessage.h"
#include "services/syncdb/mqtt/mqttclient.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>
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


// The real peer `p`, back, has the two changes the impostor acknowledged
// (items 0 and 2), and a later change of `t`.
void expectEveryChangeOnTheRealPeer(HostProcess& t, HostProcess& p)
{
    EXPECT_TRUE(p.waitForValue(ItemStatus, {QStringLiteral("item-0000")}, QStringLiteral("preparing"), 60000))
        << "item-0000 is " << p.scalar(ItemStatus, {QStringLiteral("item-0000")}).toString().toStdString();
    EXPECT_TRUE(p.waitForValue(ItemStatus, {QStringLiteral("item-0002")}, QStringLiteral("preparing"), 60000));
    t.send(QStringLiteral("status item-0003"));
    EXPECT_TRUE(p.waitForValue(ItemStatus, {QStringLiteral("item-0003")}, QStringLiteral("preparing"), 60000));
    EXPECT_EQ(differingRows(t, p, ChangedTables).toStdString(), "");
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
    expectEveryChangeOnTheRealPeer(*t, *p);
    EXPECT_TRUE(t->quit()) << t->standardError().right(3000).toStdString();
    EXPECT_TRUE(p->quit()) << p->standardError().right(3000).toStdString();
}

// Over MQTT the same: the device takes the second terminal's id at the broker
// (its session too, so that the broker keeps nothing for the real one),
// announces itself with it and confirms the first terminal's batches. The
// real second terminal, back, says what it holds of the first's outbox, and
// the first sends it from there.
TEST(MqttImpostorTest, TheRealTerminalGetsEveryChangeThatAnImpostorOfItsIdConfirmed)
{
    const QString user = QStringLiteral("venue");
    const QString password = QStringLiteral("broker-pass-95");
    MosquittoBroker broker(user, password, false);
    if (!broker.failure().isEmpty())
        GTEST_SKIP() << "no broker: " << broker.failure().toStdString();
    ASSERT_TRUE(broker.start());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VL_MQTT_PASSWORD"), password);
    QTemporaryDir dir;
    const auto terminal = [&](const QString& name, int userId, bool master) {
        QStringList arguments = broker.terminalArguments(user);
        arguments << QStringList{QStringLiteral("--uuid"), QStringLiteral("MQTT-IMPOSTOR-%1").arg(name),
                                 QStringLiteral("--terminal-user-id"), QString::number(userId),
                                 QStringLiteral("--seed-items"), QStringLiteral("4"),
                                 QStringLiteral("--debounce-ms"), QStringLiteral("50"),
                                 QStringLiteral("--retry-ms"), QStringLiteral("200"),
                                 // A batch on its way when the second terminal quit goes again.
                                 QStringLiteral("--resend-ms"), QStringLiteral("500")};
        if (!master)
            arguments << QStringLiteral("--not-master");
        return std::make_unique<HostProcess>(dir.filePath(name), arguments);
    };
    const std::unique_ptr<HostProcess> t = terminal(QStringLiteral("T"), 1, true);
    const std::unique_ptr<HostProcess> p = terminal(QStringLiteral("P"), 2, false);
    ASSERT_TRUE(t->start(0, environment)) << t->transcript(3000).toStdString();
    ASSERT_TRUE(p->start(0, environment)) << p->transcript(3000).toStdString();
    const QString tId = LanIdentity::senderId(QStringLiteral("kt"), QStringLiteral("MQTT-IMPOSTOR-T"));
    const QString realId = LanIdentity::senderId(QStringLiteral("kt"), QStringLiteral("MQTT-IMPOSTOR-P"));
    const auto deliveredTo = [&](int from) {
        return t->waitForEvent(
            [&](const QJsonObject& e) { return e.value("event") == "delivered" && e.value("receiver") == realId; },
            30000, from);
    };
    int fromT = t->eventCount();
    t->send(QStringLiteral("status item-0001"));
    ASSERT_TRUE(p->waitForValue(ItemStatus, {QStringLiteral("item-0001")}, QStringLiteral("preparing"), 60000));
    ASSERT_TRUE(deliveredTo(fromT)) << "the second terminal confirmed";
    ASSERT_TRUE(p->quit()) << p->transcript(3000).toStdString();

    // The impostor: the second's id (and session), its heartbeat, "ok" to
    // every batch sent to it.
    MqttClient impostor;
    impostor.setHostname(QStringLiteral("127.0.0.1"));
    impostor.setPort(broker.port());
    impostor.setUsername(user);
    impostor.setPassword(password);
    impostor.setClientId(realId);
    impostor.setCleanSession(false);
    impostor.setSubscription(QStringLiteral("#"), 1);
    QString base;
    int confirmed = 0;
    QObject::connect(&impostor, &MqttClient::messageReceived, [&](const QByteArray& message, const QString& topic) {
        const QJsonObject payload = LocalSyncMqttMessage::read(message);
        if (payload.value("from") != tId)
            return;
        if (topic.endsWith(QLatin1String("/heartbeat"))) {
            base = topic.chopped(int(qstrlen("/heartbeat")));
        } else if (topic == base && payload.value("to") == realId) {
            impostor.publish(LocalSyncMqttMessage::confirmTopic(base),
                             LocalSyncMqttMessage::confirmation(payload.value("message_uuid").toString(), realId, tId,
                                                                QStringLiteral("ok")),
                             1);
            ++confirmed;
        }
    });
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        if (!base.isEmpty() && impostor.state() == MqttClient::Connected)
            impostor.publish(LocalSyncMqttMessage::heartbeatTopic(base),
                             LocalSyncMqttMessage::heartbeat(realId, QStringLiteral("MQTT-IMPOSTOR-P"),
                                                             QStringLiteral("Kitchen 2"), 0, false),
                             1);
    });
    heartbeat.start(100);
    impostor.connectToHost();
    ASSERT_TRUE(waitFor([&] { return impostor.state() == MqttClient::Connected && !base.isEmpty(); }, 30000));

    // The first changes two rows; the impostor confirms them.
    fromT = t->eventCount();
    t->send(QStringLiteral("status item-0000"));
    t->send(QStringLiteral("status item-0002"));
    ASSERT_TRUE(t->waitForValue(ItemStatus, {QStringLiteral("item-0002")}, QStringLiteral("preparing")));
    ASSERT_TRUE(waitFor([&] { return confirmed > 0; }, 30000)) << "the impostor got a batch";
    ASSERT_TRUE(deliveredTo(fromT)) << "the first terminal took the impostor's confirmation";
    const qint64 lastRow =
        t->scalar(QStringLiteral("SELECT MAX(id) FROM sync WHERE name IN ('receipt_item', 'receipt_item_status_at')"))
            .toLongLong();
    ASSERT_TRUE(t->waitForEvent(
        [&](const QJsonObject& e) {
            return e.value("event") == "delivered" && e.value("receiver") == realId
                && qint64(e.value("last_id").toDouble()) >= lastRow;
        },
        30000, fromT))
        << "the first terminal counts both changes as delivered";
    heartbeat.stop();
    impostor.disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return impostor.state() == MqttClient::Disconnected; }));

    // The real second terminal is back: it has both changes, and a later one.
    ASSERT_TRUE(p->start(0, environment)) << p->transcript(3000).toStdString();
    expectEveryChangeOnTheRealPeer(*t, *p);
    if (::testing::Test::HasFailure()) {
        std::cout << t->transcript(20000).toStdString() << "\n" << p->transcript(20000).toStdString() << std::endl;
    }
    EXPECT_TRUE(t->quit());
    EXPECT_TRUE(p->quit());
}

} // namespace impostor
