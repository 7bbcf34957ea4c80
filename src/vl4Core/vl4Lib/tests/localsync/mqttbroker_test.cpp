// Two terminals, each a process with its own store, keep in step through a
// mosquitto broker the test starts on 127.0.0.1 with a password file. An
// observer on the point's topics checks the messages; the broker is stopped
// and started again while changes are made: nothing is lost and nothing is
// applied twice.

#include "hostprocess.h"
#include "localsynctestutil.h"
#include "services/syncdb/lanidentity.h"
#include "services/syncdb/mqtt/mqttclient.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <iostream>
#include <memory>

using localsynctest::waitFor;

namespace {

const QString ItemStatus = QStringLiteral("SELECT status FROM receipt_item WHERE uuid = ?");
const QString BrokerUser = QStringLiteral("venue");
const QString Password = QStringLiteral("broker-pass-41");
// The second terminal's id on the network.
const QString SecondId = LanIdentity::senderId(QStringLiteral("kt"), QStringLiteral("MQTT-2"));

struct Heard
{
    QString topic;
    QJsonObject payload;
};

// A client of the test's own on the point's topics: every message goes into `heard`.
std::unique_ptr<MqttClient> listenOnPoint(quint16 port, QList<Heard>& heard)
{
    auto client = std::make_unique<MqttClient>();
    client->setHostname(QStringLiteral("127.0.0.1"));
    client->setPort(port);
    client->setUsername(BrokerUser);
    client->setPassword(Password);
    QObject::connect(client.get(), &MqttClient::messageReceived,
                     [&heard](const QByteArray& message, const QString& topic) {
                         heard << Heard{topic, QJsonDocument::fromJson(message).object()};
                     });
    client->connectToHost();
    if (!waitFor([&] { return client->state() == MqttClient::Connected; })
        || !client->subscribe(QStringLiteral("cafe/point/12/#"), 1))
        return nullptr;
    return client;
}

bool connectedNow(const HostProcess& host, int from)
{
    return host.lastEvent(QStringLiteral("connected"), from).value("value").toBool();
}

} // namespace

class MqttBrokerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        broker = std::make_unique<MosquittoBroker>(BrokerUser, Password);
        if (!broker->failure().isEmpty())
            GTEST_SKIP() << "no broker: " << broker->failure().toStdString();
        ASSERT_TRUE(broker->start()) << "mosquitto did not listen on 127.0.0.1";
    }

    void TearDown() override
    {
        // A failure shows what each terminal and the broker said.
        if (!HasFailure())
            return;
        printTranscripts({a.get(), b.get()}, broker.get(), 60000);
    }

    std::unique_ptr<HostProcess> terminal(int n, const QStringList& extra = {})
    {
        QStringList arguments{QStringLiteral("--transport"), QStringLiteral("mqtt"),
                                    QStringLiteral("--uuid"), QStringLiteral("MQTT-%1").arg(n),
                                    QStringLiteral("--terminal-user-id"), QString::number(n),
                                    QStringLiteral("--terminal-name"), QStringLiteral("Kitchen %1").arg(n),
                                    QStringLiteral("--mqtt-host"), QStringLiteral("127.0.0.1"),
                                    QStringLiteral("--mqtt-port"), QString::number(broker->port()),
                                    QStringLiteral("--mqtt-login"), BrokerUser,
                                    QStringLiteral("--domain"), QStringLiteral("cafe"),
                                    QStringLiteral("--point-id"), QStringLiteral("12"),
                                    QStringLiteral("--seed-items"), QStringLiteral("4"),
                                    QStringLiteral("--debounce-ms"), QStringLiteral("50"),
                                    QStringLiteral("--heartbeat-ms"), QStringLiteral("200"),
                                    QStringLiteral("--mqtt-reconnect-ms"), QStringLiteral("100"),
                                    QStringLiteral("--retry-ms"), QStringLiteral("200")};
        arguments << extra;
        return std::make_unique<HostProcess>(dir.filePath(QStringLiteral("m%1").arg(n)), arguments);
    }

    QProcessEnvironment withPassword() const
    {
        // The password reaches the terminal as a setting, never on its command line.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VL_MQTT_PASSWORD"), Password);
        return environment;
    }

    QTemporaryDir dir;
    std::unique_ptr<MosquittoBroker> broker;
    std::unique_ptr<HostProcess> a;
    std::unique_ptr<HostProcess> b;
};

TEST_F(MqttBrokerTest, TwoTerminalsShareChangesThroughTheBrokerAndLoseNothingWhenItRestarts)
{
    // The observer: every message on the point's topics.
    QList<Heard> heard;
    const std::unique_ptr<MqttClient> observer = listenOnPoint(broker->port(), heard);
    ASSERT_TRUE(observer);

    a = terminal(1);
    b = terminal(2);
    ASSERT_TRUE(a->start(0, withPassword())) << a->standardError().right(3000).toStdString();
    ASSERT_TRUE(b->start(0, withPassword())) << b->standardError().right(3000).toStdString();
    ASSERT_TRUE(a->waitForEvent([&](const QJsonObject&) { return connectedNow(*a, 0); }));
    ASSERT_TRUE(b->waitForEvent([&](const QJsonObject&) { return connectedNow(*b, 0); }));

    // Heartbeats: on ".../heartbeat", with the terminal's description.
    ASSERT_TRUE(waitFor([&] {
        for (const Heard& h : heard) {
            if (h.topic == QLatin1String("cafe/point/12/heartbeat")
                && h.payload.value("from").toString() == SecondId)
                return true;
        }
        return false;
    }));
    for (const Heard& h : heard) {
        if (h.topic != QLatin1String("cafe/point/12/heartbeat") || h.payload.value("from") != SecondId)
            continue;
        EXPECT_EQ(h.payload.value("type").toString(), QStringLiteral("terminal"));
        EXPECT_EQ(h.payload.value("uuid").toString(), LanIdentity::lanId(QStringLiteral("MQTT-2")));
        EXPECT_EQ(h.payload.value("name").toString(), QStringLiteral("Kitchen 2"));
        EXPECT_EQ(h.payload.value("terminal_user_id").toInt(), 2);
        EXPECT_TRUE(h.payload.value("is_master").toBool());
        EXPECT_TRUE(h.payload.value("confirms").toBool()) << "it confirms the batches sent to it";
        EXPECT_EQ(h.payload.size(), 7);
        break;
    }

    // A change on A reaches B's store: one data message on the point's topic,
    // confirmed by the master (A has the lower election id; it confirms what B sends).
    a->send(QStringLiteral("status item-0000"));
    ASSERT_TRUE(b->waitForValue(ItemStatus, {QStringLiteral("item-0000")}, QStringLiteral("preparing")));
    b->send(QStringLiteral("status item-0001"));
    ASSERT_TRUE(a->waitForValue(ItemStatus, {QStringLiteral("item-0001")}, QStringLiteral("preparing")));
    // The test's own subscriber hears the message in its own time, not
    // necessarily before A has applied it.
    QJsonObject data;
    waitFor([&] {
        for (const Heard& h : heard) {
            if (h.topic == QLatin1String("cafe/point/12") && h.payload.value("from") == SecondId)
                data = h.payload;
        }
        return !data.isEmpty();
    });
    ASSERT_FALSE(data.isEmpty()) << "B's change was published on the point's topic";
    const QJsonObject content = data.value("content").toObject();
    ASSERT_TRUE(content.value("receipt_item").isArray());
    EXPECT_EQ(content.value("receipt_item").toArray().first().toObject().value("status").toString(),
              QStringLiteral("preparing"));
    EXPECT_TRUE(content.contains("receipt_item_status_at"));
    const QString messageUuid = data.value("message_uuid").toString();
    EXPECT_FALSE(messageUuid.isEmpty());
    EXPECT_TRUE(waitFor([&] {
        for (const Heard& h : heard) {
            if (h.topic == QLatin1String("cafe/point/12/confirm")
                && h.payload.value("message_uuid").toString() == messageUuid)
                return true;
        }
        return false;
    })) << "the master confirms the data it received";

    // The broker goes away; A writes two changes meanwhile.
    int fromA = a->eventCount();
    int fromB = b->eventCount();
    broker->stop();
    ASSERT_TRUE(a->waitForEvent([&](const QJsonObject&) { return !connectedNow(*a, fromA); }, 30000, fromA));
    ASSERT_TRUE(b->waitForEvent([&](const QJsonObject&) { return !connectedNow(*b, fromB); }, 30000, fromB));
    a->send(QStringLiteral("status item-0002"));
    a->send(QStringLiteral("status item-0001"));
    ASSERT_TRUE(a->waitForValue(ItemStatus, {QStringLiteral("item-0002")}, QStringLiteral("preparing")));
    ASSERT_TRUE(a->waitForValue(ItemStatus, {QStringLiteral("item-0001")}, QStringLiteral("ready")));

    // The broker is back: the changes arrive, and a later change of B as well.
    fromA = a->eventCount();
    ASSERT_TRUE(broker->start());
    ASSERT_TRUE(a->waitForEvent([&](const QJsonObject&) { return connectedNow(*a, fromA); }, 60000, fromA));
    EXPECT_TRUE(b->waitForValue(ItemStatus, {QStringLiteral("item-0002")}, QStringLiteral("preparing"), 60000));
    EXPECT_TRUE(b->waitForValue(ItemStatus, {QStringLiteral("item-0001")}, QStringLiteral("ready"), 60000));
    b->send(QStringLiteral("status item-0003"));
    ASSERT_TRUE(a->waitForValue(ItemStatus, {QStringLiteral("item-0003")}, QStringLiteral("preparing"), 60000));
    a->send(QStringLiteral("status item-0003"));
    ASSERT_TRUE(b->waitForValue(ItemStatus, {QStringLiteral("item-0003")}, QStringLiteral("ready"), 60000));

    // Each foreign row applied once: A took B's two changes (two rows each), B
    // took A's four changes (item-0000, item-0002, item-0001 ready, item-0003 ready).
    EXPECT_TRUE(b->waitForEvent([](const QJsonObject& e) {
        return e.value("event") == "applied" && e.value("total").toInt() >= 8;
    }));
    EXPECT_EQ(b->lastEvent(QStringLiteral("applied")).value("total").toInt(), 8);
    EXPECT_TRUE(a->waitForEvent([](const QJsonObject& e) {
        return e.value("event") == "applied" && e.value("total").toInt() >= 4;
    }));
    EXPECT_EQ(a->lastEvent(QStringLiteral("applied")).value("total").toInt(), 4);

    // The password appears in no log line of either terminal.
    EXPECT_FALSE(a->standardError().contains(Password));
    EXPECT_FALSE(b->standardError().contains(Password));
    EXPECT_FALSE(a->log().contains(Password));
    EXPECT_FALSE(b->log().contains(Password));
    // Both end cleanly: the quit starts nothing that is left for the end.
    EXPECT_TRUE(a->quit()) << a->standardError().right(3000).toStdString();
    EXPECT_TRUE(b->quit()) << b->standardError().right(3000).toStdString();
}

// The master is the terminal whose "terminal" section says so: heartbeats that
// announce a lower election id (anything on the network may send them) do not
// take the role away, and the terminal goes on confirming the data it receives.
TEST_F(MqttBrokerTest, HeartbeatsDoNotElectTheMaster)
{
    QList<Heard> heard;
    const std::unique_ptr<MqttClient> device = listenOnPoint(broker->port(), heard);
    ASSERT_TRUE(device);

    a = terminal(5);
    ASSERT_TRUE(a->start(0, withPassword())) << a->standardError().right(3000).toStdString();
    ASSERT_TRUE(a->waitForEvent([&](const QJsonObject&) { return connectedNow(*a, 0); }));

    const int from = a->eventCount();
    const QByteArray forged = QJsonDocument(QJsonObject{{"from", "kt-forged"}, {"type", "terminal"},
                                                        {"uuid", "forged"}, {"name", "Forged"},
                                                        {"terminal_user_id", 0}, {"is_master", true}})
                                  .toJson(QJsonDocument::Compact);
    for (int i = 0; i < 3; ++i)
        ASSERT_GE(device->publish(QStringLiteral("cafe/point/12/heartbeat"), forged, 1, false), 0);
    const QByteArray data = QJsonDocument(QJsonObject{{"from", "kt-forged"}, {"message_uuid", "m-forged-1"},
                                                      {"content", QJsonObject{{"order", QJsonArray{}}}}})
                                .toJson(QJsonDocument::Compact);
    ASSERT_GE(device->publish(QStringLiteral("cafe/point/12"), data, 1, false), 0);
    EXPECT_TRUE(waitFor([&] {
        for (const Heard& h : heard) {
            if (h.topic == QLatin1String("cafe/point/12/confirm") && h.payload.value("message_uuid") == "m-forged-1")
                return true;
        }
        return false;
    })) << "the master still confirms";
    const QJsonObject change = a->lastEvent(QStringLiteral("master"), from);
    EXPECT_TRUE(change.isEmpty() || change.value("value").toBool()) << "the master role was not taken away";
    EXPECT_TRUE(a->quit());
}

// A data message above the size bound is dropped unread (not even confirmed);
// the next one within it is taken as usual.
TEST_F(MqttBrokerTest, AMessageAboveTheSizeBoundIsDroppedUnread)
{
    QList<Heard> heard;
    const std::unique_ptr<MqttClient> device = listenOnPoint(broker->port(), heard);
    ASSERT_TRUE(device);
    a = terminal(6, {QStringLiteral("--max-message-bytes"), QStringLiteral("4096")});
    ASSERT_TRUE(a->start(0, withPassword())) << a->standardError().right(3000).toStdString();
    ASSERT_TRUE(a->waitForEvent([&](const QJsonObject&) { return connectedNow(*a, 0); }));

    const auto data = [](const char* id, int padding) {
        return QJsonDocument(QJsonObject{{"from", "kt-DEVICE"}, {"message_uuid", id},
                                         {"padding", QString(padding, QLatin1Char('x'))},
                                         {"content", QJsonObject{{"order", QJsonArray{}}}}})
            .toJson(QJsonDocument::Compact);
    };
    ASSERT_GE(device->publish(QStringLiteral("cafe/point/12"), data("m-large", 8192), 1, false), 0);
    ASSERT_GE(device->publish(QStringLiteral("cafe/point/12"), data("m-small", 16), 1, false), 0);
    const auto confirmed = [&](const char* id) {
        for (const Heard& h : heard) {
            if (h.topic == QLatin1String("cafe/point/12/confirm") && h.payload.value("message_uuid") == id)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(waitFor([&] { return confirmed("m-small"); })) << "the master confirms the message within the bound";
    EXPECT_FALSE(confirmed("m-large")) << "the larger one, sent first, was dropped unread";
    EXPECT_TRUE(a->log().contains(QLatin1String("message too large")));
    EXPECT_TRUE(a->quit());
}

namespace {

// The control packets in what a client sent (their first bytes), read from
// MQTT's fixed headers.
QList<quint8> packetTypes(const QByteArray& bytes)
{
    QList<quint8> types;
    qsizetype at = 0;
    while (at + 2 <= bytes.size()) {
        const quint8 type = quint8(bytes.at(at));
        qsizetype length = 0;
        int shift = 0;
        qsizetype next = at + 1;
        while (next < bytes.size()) {
            const quint8 byte = quint8(bytes.at(next++));
            length |= qsizetype(byte & 0x7f) << shift;
            shift += 7;
            if (!(byte & 0x80))
                break;
        }
        if (next + length > bytes.size())
            break;
        types << type;
        at = next + length;
    }
    return types;
}

} // namespace

// The subscription is sent right behind the connection request: a broker
// that holds its CONNACK back still gets it, so nothing published between the
// CONNACK and the SUBACK is missed.
TEST(MqttSubscriptionTest, TheSubscriptionReachesTheBrokerBeforeItsConnack)
{
    QTcpServer fakeBroker;
    ASSERT_TRUE(fakeBroker.listen(QHostAddress::LocalHost, 0));
    QTcpSocket* connection = nullptr;
    QByteArray received;
    QObject::connect(&fakeBroker, &QTcpServer::newConnection, [&] {
        connection = fakeBroker.nextPendingConnection();
        QObject::connect(connection, &QTcpSocket::readyRead, [&] { received += connection->readAll(); });
    });

    MqttClient client;
    client.setHostname(QStringLiteral("127.0.0.1"));
    client.setPort(fakeBroker.serverPort());
    client.setClientId(QStringLiteral("kt-subscriber"));
    client.setCleanSession(false);
    client.setSubscription(QStringLiteral("cafe/point/12/#"), 1);
    client.connectToHost();

    ASSERT_TRUE(waitFor([&] { return packetTypes(received).contains(0x10); })) << "CONNECT";
    EXPECT_TRUE(waitFor([&] { return packetTypes(received).contains(0x82); }, 10000))
        << "SUBSCRIBE before the broker's CONNACK";
    EXPECT_EQ(client.state(), MqttClient::Connecting);

    connection->write(QByteArray::fromHex("20020000"));
    EXPECT_TRUE(waitFor([&] { return client.state() == MqttClient::Connected; }));
    client.disconnectFromHost();
    EXPECT_TRUE(waitFor([&] { return client.state() == MqttClient::Disconnected; }));
}

// The broker's port is taken by another server before it starts (a port free
// a moment ago can go to any test's server on a busy machine): the broker
// listens on another one, as itself, and a client signs in there. Started
// again, it keeps the port the terminals were given: taken then, the start
// fails instead of leaving the terminals with the other server.
TEST(MqttBrokerPortTest, APortTakenBeforeTheStartIsLeftForAnotherAndTakenAgainItFailsTheRestart)
{
    MosquittoBroker broker(BrokerUser, Password, false);
    if (!broker.failure().isEmpty())
        GTEST_SKIP() << "no broker: " << broker.failure().toStdString();
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, broker.port()));

    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    EXPECT_NE(broker.port(), other.serverPort());
    {
        QList<Heard> heard;
        EXPECT_TRUE(listenOnPoint(broker.port(), heard)) << "the broker signs the client in";
    }

    broker.stop();
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, broker.port()));
    const quint16 given = broker.port();
    EXPECT_FALSE(broker.start());
    EXPECT_EQ(broker.port(), given);
}
