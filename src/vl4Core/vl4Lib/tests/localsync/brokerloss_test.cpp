// A broker that dies holding a change: two terminals, each a process with its
// own store, share a mosquitto broker on 127.0.0.1. The second terminal is
// killed; the first changes a row, the broker takes a data message for the
// second (an observer sees it) and is killed before it can pass it on (SIGKILL). The
// broker starts again, without what it held (no persistence) or with it, and
// the second terminal comes back from its store: it gets the change, and the
// stores end alike.

#include "hostprocess.h"
#include "localsynctestutil.h"
#include "services/syncdb/lanidentity.h"
#include "services/syncdb/mqtt/mqttclient.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <iostream>
#include <memory>

using localsynctest::waitFor;

// A namespace of its own: the test files of the area are built together.
namespace brokerloss {

const QString ItemStatus = QStringLiteral("SELECT status FROM receipt_item WHERE uuid = ?");
const QString BrokerUser = QStringLiteral("venue");
const QString Password = QStringLiteral("broker-pass-95");
const QStringList ChangedTables{QStringLiteral("receipt_item"), QStringLiteral("receipt_item_status_at")};

bool connectedNow(const HostProcess& host, int from)
{
    return host.lastEvent(QStringLiteral("connected"), from).value("value").toBool();
}


class BrokerLossTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        broker = std::make_unique<MosquittoBroker>(BrokerUser, Password, GetParam());
        if (!broker->failure().isEmpty())
            GTEST_SKIP() << "no broker: " << broker->failure().toStdString();
        ASSERT_TRUE(broker->start()) << "mosquitto did not listen on 127.0.0.1";
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VL_MQTT_PASSWORD"), Password);
    }

    void TearDown() override
    {
        if (!HasFailure())
            return;
        printTranscripts({a.get(), b.get()}, broker.get());
    }

    std::unique_ptr<HostProcess> terminal(int n)
    {
        QStringList arguments = broker->terminalArguments(BrokerUser);
        // Heartbeats of a second: the first terminal still counts the second
        // as there for a while after its end, and sends it the change.
        arguments.replace(arguments.indexOf(QStringLiteral("--heartbeat-ms")) + 1, QStringLiteral("1000"));
        arguments << QStringList{QStringLiteral("--uuid"), QStringLiteral("LOSS-%1").arg(n),
                                 QStringLiteral("--terminal-user-id"), QString::number(n),
                                 QStringLiteral("--domain"), QStringLiteral("cafe"),
                                 QStringLiteral("--point-id"), QStringLiteral("12"),
                                 QStringLiteral("--seed-items"), QStringLiteral("3"),
                                 QStringLiteral("--debounce-ms"), QStringLiteral("50"),
                                 QStringLiteral("--retry-ms"), QStringLiteral("200"),
                                 QStringLiteral("--resend-ms"), QStringLiteral("2000")};
        if (n != 1)
            arguments << QStringLiteral("--not-master");
        return std::make_unique<HostProcess>(dir.filePath(QStringLiteral("l%1").arg(n)), arguments);
    }

    QTemporaryDir dir;
    QProcessEnvironment environment;
    std::unique_ptr<MosquittoBroker> broker;
    std::unique_ptr<HostProcess> a;
    std::unique_ptr<HostProcess> b;
};

TEST_P(BrokerLossTest, AChangeTheBrokerHeldWhenItWasKilledReachesTheOtherTerminal)
{
    a = terminal(1);
    b = terminal(2);
    ASSERT_TRUE(a->start(0, environment)) << a->standardError().right(3000).toStdString();
    ASSERT_TRUE(b->start(0, environment)) << b->standardError().right(3000).toStdString();
    ASSERT_TRUE(a->waitForEvent([&](const QJsonObject&) { return connectedNow(*a, 0); }));
    ASSERT_TRUE(b->waitForEvent([&](const QJsonObject&) { return connectedNow(*b, 0); }));
    // They hear each other: a change of each reaches the other.
    b->send(QStringLiteral("status item-0001"));
    ASSERT_TRUE(a->waitForValue(ItemStatus, {QStringLiteral("item-0001")}, QStringLiteral("preparing")));
    a->send(QStringLiteral("status item-0002"));
    ASSERT_TRUE(b->waitForValue(ItemStatus, {QStringLiteral("item-0002")}, QStringLiteral("preparing")));

    // The observer sees what the broker takes (subscribed as it connects;
    // a heartbeat of the first terminal shows the subscription holds).
    QList<QJsonObject> data;
    int heartbeats = 0;
    MqttClient observer;
    observer.setHostname(QStringLiteral("127.0.0.1"));
    observer.setPort(broker->port());
    observer.setUsername(BrokerUser);
    observer.setPassword(Password);
    observer.setSubscription(QStringLiteral("cafe/point/12/#"), 1);
    QObject::connect(&observer, &MqttClient::messageReceived,
                     [&](const QByteArray& message, const QString& topic) {
                         if (topic == QLatin1String("cafe/point/12"))
                             data << QJsonDocument::fromJson(message).object();
                         else if (topic == QLatin1String("cafe/point/12/heartbeat"))
                             ++heartbeats;
                     });
    observer.connectToHost();
    ASSERT_TRUE(waitFor([&] { return observer.state() == MqttClient::Connected && heartbeats > 0; }));

    // The second terminal goes; the first changes a row, and the broker has
    // taken a batch for the second (the observer got it) when it is killed.
    const qsizetype before = data.size();
    b->kill();
    a->send(QStringLiteral("status item-0000"));
    ASSERT_TRUE(a->waitForValue(ItemStatus, {QStringLiteral("item-0000")}, QStringLiteral("preparing")));
    ASSERT_TRUE(waitFor([&] { return data.size() > before; }))
        << "a batch went to the broker after the second terminal's end";
    int fromA = a->eventCount();
    broker->kill();
    ASSERT_TRUE(a->waitForEvent([&](const QJsonObject&) { return !connectedNow(*a, fromA); }, 30000, fromA));

    // The broker and the second terminal are back: the change arrives.
    ASSERT_TRUE(broker->start());
    ASSERT_TRUE(b->start(0, environment)) << b->standardError().right(3000).toStdString();
    EXPECT_TRUE(b->waitForValue(ItemStatus, {QStringLiteral("item-0000")}, QStringLiteral("preparing"), 60000))
        << "the second terminal holds " << b->scalar(ItemStatus, {QStringLiteral("item-0000")}).toString().toStdString();
    EXPECT_EQ(differingRows(*a, *b, ChangedTables).toStdString(), "");
    EXPECT_TRUE(a->quit()) << a->standardError().right(3000).toStdString();
    EXPECT_TRUE(b->quit()) << b->standardError().right(3000).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Persistence, BrokerLossTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("WithPersistence") : std::string("WithoutPersistence");
                         });

} // namespace brokerloss
