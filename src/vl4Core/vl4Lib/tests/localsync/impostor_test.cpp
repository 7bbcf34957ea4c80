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

#include <QHash>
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


// `t` took the answer of `receiver` to every row of its outbox up to `lastRow`
// (looked for in its events from `from` on).
bool deliveredThrough(HostProcess& t, const QString& receiver, qint64 lastRow, int from)
{
    return t.waitForEvent(
        [&](const QJsonObject& e) {
            return e.value("event") == "delivered" && e.value("receiver") == receiver
                && qint64(e.value("last_id").toDouble()) >= lastRow;
        },
        30000, from);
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
        printTranscripts({t.get(), p.get()});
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

// A device of the test's own on T's WebSocket server under the id `id`: it
// answers "ok" to every change sent to it, and keeps the items it was sent
// with their status.
struct WsStandIn
{
    WsStandIn(const QString& id, const QJsonObject& handshake) : id(id)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            if (message.value("type") == "handshake") {
                peerId = message.value("from").toString();
                if (!afterHandshake.isEmpty())
                    socket.sendTextMessage(compactJson(afterHandshake));
                return;
            }
            if (message.value("type") != "request" || message.value("cmd") != "sync")
                return;
            for (const QJsonValue& item :
                 message.value("payload").toObject().value("data").toObject().value("receipt_item").toArray())
                items.insert(item.toObject().value("uuid").toString(), item.toObject().value("status").toString());
            socket.sendTextMessage(compactJson({{"type", "response"},
                                                {"cmd", "sync"},
                                                {"request_id", message.value("request_id")},
                                                {"status", "ok"},
                                                {"to", message.value("from")},
                                                {"from", this->id}}));
        });
        QObject::connect(&socket, &QWebSocket::connected, [this, handshake] {
            QJsonObject first = handshake;
            first.insert("type", "handshake");
            first.insert("from", this->id);
            first.insert("role", "peer");
            first.insert("long_name", "kitchen");
            first.insert("terminal_name", "Kitchen 2");
            socket.sendTextMessage(compactJson(first));
        });
    }

    QString id;
    QWebSocket socket;
    QString peerId;          // the id in the server's handshake
    QJsonObject afterHandshake; // sent once the server's handshake is in
    QHash<QString, QString> items;
};

// A peer that tells its position but holds nothing known of T's outbox (its
// rows came from a table load, or its record of T's outbox is gone) comes
// back after an impostor of its id acknowledged T's changes: whatever it says
// in place of a position, it gets those changes.
class UnknownPositionTest : public ImpostorTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(UnknownPositionTest, APeerThatHoldsNothingKnownGetsWhatAnImpostorAcknowledged)
{
    t = terminal(QStringLiteral("T"), 1, freeTcpPort());
    ASSERT_TRUE(t->start()) << t->standardError().right(3000).toStdString();
    const quint16 port = quint16(t->readyEvent().value("port").toInt());
    const QString tId = t->readyEvent().value("id").toString();
    const QString realId = LanIdentity::senderId(QStringLiteral("kt"), QStringLiteral("IMPOSTOR-TEST-P"));
    const QUrl url(QStringLiteral("ws://127.0.0.1:%1").arg(port));

    int fromT = t->eventCount();
    {
        WsStandIn impostor(realId, {{"terminal_user_id", 0}});
        impostor.socket.open(url);
        ASSERT_TRUE(t->waitForEvent([&](const QJsonObject&) { return peerCount(*t, fromT) == 1; }, 30000, fromT));
        t->send(QStringLiteral("status item-0000"));
        t->send(QStringLiteral("status item-0002"));
        ASSERT_TRUE(t->waitForValue(ItemStatus, {QStringLiteral("item-0002")}, QStringLiteral("preparing")));
        const qint64 lastRow = t->scalar(QStringLiteral("SELECT MAX(id) FROM sync")).toLongLong();
        ASSERT_TRUE(deliveredThrough(*t, realId, lastRow, fromT))
            << "the impostor acknowledged both changes";
        fromT = t->eventCount();
        impostor.socket.close();
        ASSERT_TRUE(t->waitForEvent([&](const QJsonObject&) { return peerCount(*t, fromT) == 0; }, 30000, fromT));
    }

    // The real peer: it tells positions, and holds none of T's outbox.
    WsStandIn real(realId, {{"terminal_user_id", 2}, {"tells_position", true}});
    QJsonObject position{{"type", "position"}, {"from", realId}, {"to", tId}};
    const QJsonArray told = QJsonDocument::fromJson(QByteArray("[") + GetParam() + "]").array();
    if (!told.isEmpty())
        position.insert("up_to", told.first());
    real.afterHandshake = position;
    real.socket.open(url);
    EXPECT_TRUE(waitFor([&] {
        return real.items.value("item-0000") == "preparing" && real.items.value("item-0002") == "preparing";
    }, 30000)) << "up_to " << GetParam() << ": item-0000 " << real.items.value("item-0000").toStdString()
               << ", item-0002 " << real.items.value("item-0002").toStdString();
    EXPECT_EQ(real.peerId, tId);
    EXPECT_TRUE(t->quit()) << t->standardError().right(3000).toStdString();
}

// The position as it stands in the message ("" : no "up_to" at all).
INSTANTIATE_TEST_SUITE_P(Told, UnknownPositionTest, ::testing::Values("null", "", "\"3\"", "-1", "1.5", "{}"));

// A device of the test's own at the broker under the id `id`: it announces
// itself, confirms with "ok" every batch T sends to it, and keeps the items
// it was sent with their status. `position`, when set, is told to T once T's
// point is known.
struct MqttStandIn
{
    MqttStandIn(const MosquittoBroker& broker, const QString& user, const QString& password, const QString& id,
                const QString& tId)
    {
        client.setHostname(QStringLiteral("127.0.0.1"));
        client.setPort(broker.port());
        client.setUsername(user);
        client.setPassword(password);
        client.setClientId(id);
        client.setCleanSession(false);
        client.setSubscription(QStringLiteral("#"), 1);
        QObject::connect(&client, &MqttClient::messageReceived, [this, id, tId](const QByteArray& message,
                                                                             const QString& topic) {
            const QJsonObject payload = LocalSyncMqttMessage::read(message);
            if (payload.value("from") != tId)
                return;
            if (topic.endsWith(QLatin1String("/heartbeat"))) {
                if (base.isEmpty() && !position.isEmpty())
                    client.publish(LocalSyncMqttMessage::confirmTopic(topic.chopped(int(qstrlen("/heartbeat")))),
                                   compactJson(position).toUtf8(), 1);
                base = topic.chopped(int(qstrlen("/heartbeat")));
            } else if (topic == base && payload.value("to") == id) {
                for (const QJsonValue& item : payload.value("content").toObject().value("receipt_item").toArray())
                    items.insert(item.toObject().value("uuid").toString(), item.toObject().value("status").toString());
                client.publish(LocalSyncMqttMessage::confirmTopic(base),
                               LocalSyncMqttMessage::confirmation(payload.value("message_uuid").toString(), id, tId,
                                                                  QStringLiteral("ok")),
                               1);
                ++confirmed;
            }
        });
        QObject::connect(&heartbeat, &QTimer::timeout, [this, id] {
            if (!base.isEmpty() && client.state() == MqttClient::Connected)
                client.publish(LocalSyncMqttMessage::heartbeatTopic(base),
                               LocalSyncMqttMessage::heartbeat(id, QStringLiteral("MQTT-IMPOSTOR-P"),
                                                               QStringLiteral("Kitchen 2"), 0, false),
                               1);
        });
        heartbeat.start(100);
    }

    MqttClient client;
    QTimer heartbeat;
    QString base;
    QJsonObject position;
    QHash<QString, QString> items;
    int confirmed = 0;
};

// A broker of the test's own and the terminals on it, named MQTT-IMPOSTOR-<name>.
class MqttImpostorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!broker.failure().isEmpty())
            GTEST_SKIP() << "no broker: " << broker.failure().toStdString();
        ASSERT_TRUE(broker.start());
        environment.insert(QStringLiteral("VL_MQTT_PASSWORD"), password);
    }

    std::unique_ptr<HostProcess> terminal(const QString& name, int userId, bool master)
    {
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
    }

    const QString user = QStringLiteral("venue");
    const QString password = QStringLiteral("broker-pass-95");
    MosquittoBroker broker{user, password, false};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QTemporaryDir dir;
    const QString tId = LanIdentity::senderId(QStringLiteral("kt"), QStringLiteral("MQTT-IMPOSTOR-T"));
    const QString realId = LanIdentity::senderId(QStringLiteral("kt"), QStringLiteral("MQTT-IMPOSTOR-P"));
};

// Over MQTT the same: the device takes the second terminal's id at the broker
// (its session too, so that the broker keeps nothing for the real one),
// announces itself with it and confirms the first terminal's batches. The
// real second terminal, back, says what it holds of the first's outbox, and
// the first sends it from there.
TEST_F(MqttImpostorTest, TheRealTerminalGetsEveryChangeThatAnImpostorOfItsIdConfirmed)
{
    const std::unique_ptr<HostProcess> t = terminal(QStringLiteral("T"), 1, true);
    const std::unique_ptr<HostProcess> p = terminal(QStringLiteral("P"), 2, false);
    ASSERT_TRUE(t->start(0, environment)) << t->transcript(3000).toStdString();
    ASSERT_TRUE(p->start(0, environment)) << p->transcript(3000).toStdString();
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
    MqttStandIn impostor(broker, user, password, realId, tId);
    impostor.client.connectToHost();
    ASSERT_TRUE(waitFor([&] { return impostor.client.state() == MqttClient::Connected && !impostor.base.isEmpty(); },
                        30000));

    // The first changes two rows; the impostor confirms them.
    fromT = t->eventCount();
    t->send(QStringLiteral("status item-0000"));
    t->send(QStringLiteral("status item-0002"));
    ASSERT_TRUE(t->waitForValue(ItemStatus, {QStringLiteral("item-0002")}, QStringLiteral("preparing")));
    ASSERT_TRUE(waitFor([&] { return impostor.confirmed > 0; }, 30000)) << "the impostor got a batch";
    ASSERT_TRUE(deliveredTo(fromT)) << "the first terminal took the impostor's confirmation";
    const qint64 lastRow =
        t->scalar(QStringLiteral("SELECT MAX(id) FROM sync WHERE name IN ('receipt_item', 'receipt_item_status_at')"))
            .toLongLong();
    ASSERT_TRUE(deliveredThrough(*t, realId, lastRow, fromT))
        << "the first terminal counts both changes as delivered";
    impostor.heartbeat.stop();
    impostor.client.disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return impostor.client.state() == MqttClient::Disconnected; }));

    // The real second terminal is back: it has both changes, and a later one.
    ASSERT_TRUE(p->start(0, environment)) << p->transcript(3000).toStdString();
    expectEveryChangeOnTheRealPeer(*t, *p);
    if (::testing::Test::HasFailure()) {
        std::cout << t->transcript(20000).toStdString() << "\n" << p->transcript(20000).toStdString() << std::endl;
    }
    EXPECT_TRUE(t->quit());
    EXPECT_TRUE(p->quit());
}

class MqttUnknownPositionTest : public MqttImpostorTest, public ::testing::WithParamInterface<const char*>
{
};

// Over MQTT the same: a terminal that holds nothing known of T's outbox says
// so (or says nothing readable); T sends it everything its outbox keeps.
TEST_P(MqttUnknownPositionTest, ATerminalThatHoldsNothingKnownGetsWhatAnImpostorConfirmed)
{
    const std::unique_ptr<HostProcess> terminalT = terminal(QStringLiteral("T"), 1, true);
    HostProcess& t = *terminalT;
    ASSERT_TRUE(t.start(0, environment)) << t.transcript(3000).toStdString();

    int fromT = t.eventCount();
    {
        MqttStandIn impostor(broker, user, password, realId, tId);
        impostor.client.connectToHost();
        ASSERT_TRUE(waitFor([&] { return impostor.client.state() == MqttClient::Connected && !impostor.base.isEmpty(); },
                            30000));
        t.send(QStringLiteral("status item-0000"));
        t.send(QStringLiteral("status item-0002"));
        ASSERT_TRUE(t.waitForValue(ItemStatus, {QStringLiteral("item-0002")}, QStringLiteral("preparing")));
        const qint64 lastRow = t.scalar(QStringLiteral("SELECT MAX(id) FROM sync")).toLongLong();
        ASSERT_TRUE(deliveredThrough(t, realId, lastRow, fromT))
            << "the impostor confirmed both changes";
        impostor.heartbeat.stop();
        impostor.client.disconnectFromHost();
        ASSERT_TRUE(waitFor([&] { return impostor.client.state() == MqttClient::Disconnected; }));
    }

    // The real terminal: it holds none of T's outbox.
    MqttStandIn real(broker, user, password, realId, tId);
    real.position = {{"type", "position"}, {"from", realId}, {"to", tId}};
    const QJsonArray told = QJsonDocument::fromJson(QByteArray("[") + GetParam() + "]").array();
    if (!told.isEmpty())
        real.position.insert("up_to", told.first());
    real.client.connectToHost();
    EXPECT_TRUE(waitFor([&] {
        return real.items.value("item-0000") == "preparing" && real.items.value("item-0002") == "preparing";
    }, 30000)) << "up_to " << GetParam() << ": item-0000 " << real.items.value("item-0000").toStdString()
               << ", item-0002 " << real.items.value("item-0002").toStdString() << "\n"
               << t.transcript(20000).toStdString();
    EXPECT_TRUE(t.quit());
}

// The position as it stands in the message ("" : no "up_to" at all).
INSTANTIATE_TEST_SUITE_P(Told, MqttUnknownPositionTest, ::testing::Values("null", "", "\"3\""));

} // namespace impostor
