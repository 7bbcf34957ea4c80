// A terminal on the broker stops its local sync (the program quits) right
// after the MQTT library has taken messages from the broker and acknowledged
// them, before the terminal's event loop has handed them on: the broker
// counts them as delivered and never sends them again, so the transport
// writes every one of them before it goes.

#include "appcore/appenv.h"
#include "hostprocess.h"
#include "localsynctestutil.h"
#include "repos/logicservice.h"
#include "services/syncdb/lanidentity.h"
#include "services/syncdb/localsyncdbservice.h"
#include "services/syncdb/mqtt/localsyncmqttmessage.h"
#include "services/syncdb/mqtt/mqttclient.h"
#include "services/syncdb/mqtt/mqttsyncdbservice.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QPointer>
#include <QThread>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace localsynctest;

// A namespace of its own: the test files of the area are built together.
namespace mqttstop {

const QString BrokerUser = QStringLiteral("venue");
const QString Password = QStringLiteral("broker-pass-77");
constexpr int Items = 24;

QString item(int n)
{
    return QStringLiteral("item-%1").arg(n);
}

class MqttStopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!broker.failure().isEmpty())
            GTEST_SKIP() << "no broker: " << broker.failure().toStdString();
        ASSERT_TRUE(broker.start()) << "mosquitto did not listen on 127.0.0.1";
        installSchema(store);
        for (int i = 0; i < Items; ++i) {
            store.exec(QStringLiteral("INSERT INTO receipt_item (uuid, receipt_uuid, status, in_work, updated_at) "
                                      "VALUES ('%1', 'r-1', 'pending', 1, 100)")
                           .arg(item(i)));
        }
        store.exec("INSERT INTO config (key, value) VALUES ('terminal', '{}')");
        TermianlConfig terminal = env.terminalConfig.value();
        terminal.is_master = true;
        env.terminalConfig.setValue(terminal);
        env.domain.setValue(QStringLiteral("cafe"));
        PointConfig point = env.pointConfig.value();
        point.id = 12;
        env.pointConfig.setValue(point);
        env.uuid.setValue(QStringLiteral("STOP-1"));
        LocalSyncConfig localSync;
        localSync.type = QStringLiteral("mqtt");
        env.localSyncConfig.setValue(localSync);
        MqttConfig mqtt;
        mqtt.enabled = true;
        mqtt.host = QStringLiteral("127.0.0.1");
        mqtt.port = broker.port();
        mqtt.login = BrokerUser;
        mqtt.password = Password;
        env.mqttConfig.setValue(mqtt);
    }

    // The acknowledgements the broker has logged from a client.
    int acknowledgementsFrom(const QString& clientId) const
    {
        return int(broker.log().count(QStringLiteral("Received PUBACK from %1 ").arg(clientId)));
    }

    // Waits, without turning this thread's event loop, until the broker has
    // logged `count` acknowledgements from the client.
    bool brokerHeardAcknowledgements(const QString& clientId, int count) const
    {
        const QDeadlineTimer deadline(30000);
        while (acknowledgementsFrom(clientId) < count) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(5);
        }
        return true;
    }

    QString itemStatus(int n) const
    {
        return store.scalar(QStringLiteral("SELECT status FROM receipt_item WHERE uuid = '%1'").arg(item(n))).toString();
    }

    MosquittoBroker broker{BrokerUser, Password};
    Edition edition{QStringLiteral("kt")};
    TempStore store;
    AppEnv env;
    LogicService logic{&env};
};


TEST_F(MqttStopTest, MessagesTheLibraryAcknowledgedBeforeAQuitAreAllWrittenBeforeTheTransportGoes)
{
    LocalSyncDBService sync(&env, &logic);
    LocalSyncTimings timings;
    timings.heartbeatMs = 3600000; // one heartbeat, at the connection
    sync.setTimings(timings);
    sync.run();
    QPointer<MqttSyncDBService> transport = qobject_cast<MqttSyncDBService*>(sync.currentTransport());
    ASSERT_FALSE(transport.isNull());
    ASSERT_TRUE(waitFor([&] { return transport->isConnect(); }));
    const QString clientId = transport->mqttClient().clientId();
    // The terminal's own heartbeat comes back to it through its subscription.
    ASSERT_TRUE(waitFor([&] { return acknowledgementsFrom(clientId) >= 1; }));
    const int before = acknowledgementsFrom(clientId);

    MqttClient device;
    device.setHostname(QStringLiteral("127.0.0.1"));
    device.setPort(broker.port());
    device.setUsername(BrokerUser);
    device.setPassword(Password);
    device.connectToHost();
    ASSERT_TRUE(waitFor([&] { return device.state() == MqttClient::Connected; }));
    const QString from = LanIdentity::senderId(QStringLiteral("kt"), QStringLiteral("STOP-2"));
    for (int i = 0; i < Items; ++i) {
        const QJsonObject change{{"uuid", item(i)}, {"status", "ready"}, {"updated_at", 200}, {"updated_by", 7}};
        ASSERT_GE(device.publish(transport->topic(),
                                 LocalSyncMqttMessage::data(QJsonObject{{"receipt_item", QJsonArray{change}}}, from,
                                                            QUuid::createUuid().toString(QUuid::WithoutBraces)),
                                 1),
                  0);
    }

    // The library has acknowledged every message (the broker counts them as
    // delivered); none has reached the receiver, this thread being busy. The
    // program quits now: the local sync stops, and the end of the event
    // loop deletes what was deleted later meanwhile.
    ASSERT_TRUE(brokerHeardAcknowledgements(clientId, before + Items));
    sync.stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(waitFor([&] { return transport.isNull(); }));

    QStringList missing;
    for (int i = 0; i < Items; ++i) {
        if (itemStatus(i) != QLatin1String("ready"))
            missing << item(i);
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " of " << Items
                                   << " acknowledged changes not written: " << missing.join(", ").toStdString();
    device.disconnectFromHost();
    EXPECT_TRUE(waitFor([&] { return device.state() == MqttClient::Disconnected; }));
}

// A client told to stop, or deleted, while it still connects to a broker
// that does not answer does not wait for the connection attempt on its
// thread: the attempt lasts as long as the system lets it (minutes), and the
// stop comes from the event loop. The broker here is a listener on 127.0.0.1
// whose queue of connections is full, so the system drops the client's
// connection request and sends it again later; the listener is closed only
// once the stop has returned (or, as a safety net, after 20 s: then the stop
// waited for the attempt).
TEST(MqttClientStopTest, AStopWhileTheConnectionIsBeingMadeDoesNotWaitForIt)
{
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted" : "finishReceiving");
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(listener, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener, 0), 0);
        socklen_t size = sizeof address;
        ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
        // The one connection the queue holds, never accepted.
        const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

        std::mutex mutex;
        std::condition_variable stopped;
        bool returned = false;
        std::atomic<bool> released{false};
        std::thread safetyNet([&] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!stopped.wait_for(lock, std::chrono::seconds(20), [&] { return returned; })) {
                released = true;
                ::shutdown(listener, SHUT_RDWR);
            }
        });

        auto client = std::make_unique<MqttClient>();
        client->setHostname(QStringLiteral("127.0.0.1"));
        client->setPort(ntohs(address.sin_port));
        client->setClientId(QStringLiteral("kt-connecting"));
        client->connectToHost();
        if (deleted)
            client.reset();
        else
            client->finishReceiving();
        const bool waitedForTheAttempt = released;
        {
            std::lock_guard<std::mutex> lock(mutex);
            returned = true;
        }
        stopped.notify_all();
        safetyNet.join();
        EXPECT_FALSE(waitedForTheAttempt) << "the stop waited for the connection attempt to end";
        client.reset();
        ::close(filler);
        ::close(listener);
    }
}

} // namespace mqttstop
