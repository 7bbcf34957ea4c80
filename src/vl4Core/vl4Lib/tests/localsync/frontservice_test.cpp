// The front service, the waiter link and the waiter client against a terminal
// peer, in one process on loopback.

#include "appcore/appenv.h"
#include "hostprocess.h"
#include "localsynctestutil.h"
#include "repos/logicservice.h"
#include "services/syncdb/lanidentity.h"
#include "services/syncdb/localsyncdbservice.h"
#include "services/syncdb/mqtt/mqttsyncdbservice.h"
#include "services/syncdb/waitersyncdbservice.h"
#include "services/syncdb/websocket/localsyncwsmessage.h"
#include "services/syncdb/websocket/websocketclient.h"
#include "services/syncdb/websocket/websocketpeer.h"
#include "utils/vendordeviceid.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace localsynctest;

namespace {

// Runs the front service, its WebSocket transport, the waiter link and the waiter client inside
// one process, with plain QWebSocket objects often playing the remote device. A test first fills
// an AppEnv (uuid, ports, sync type), then calls run(), and from there waits on signals or state
// through waitFor, since handshakes and disconnects arrive through the event loop. The timings
// built here shorten reconnects and delivery retries to 50 ms and drop the debounce, so a dropped
// link recovers well within a wait. Identities are an edition prefix plus the uuid, for example
// "kt-" for a terminal and "wt-" for a waiter, so the edition in force when an AppEnv is made
// matters.
LocalSyncTimings loopbackTimings()
{
    LocalSyncTimings timings;
    timings.debounceMs = 0;
    timings.reconnectMs = 50;
    timings.deliveryRetryMs = 50;
    timings.connectTimeoutMs = 5000;
    timings.keepToLoopback();
    timings.discoveryPort = freeUdpPort();
    return timings;
}

// Members are built in the order they are declared and destroyed in reverse: the interfaces and
// the edition are in place before env exists, and service goes before the logic and env it points
// to. Keep that order when adding members.
class FrontServiceTest : public ::testing::Test
{
protected:
    // The body runs after service has been constructed, so the uuid, port and timings set here
    // reach it only because nothing starts until a test calls run().
    FrontServiceTest()
    {
        installSchema(store);
        // A uuid that is not empty keeps run() from putting the device's own id in its place, so
        // tests can expect the sender id made from "kt" and "FRONT".
        env.uuid.setValue(QStringLiteral("FRONT"));
        WaiterConfig waiter;
        waiter.port = freeTcpPort();
        env.waiterConfig.setValue(waiter);
        service.setTimings(loopbackTimings());
    }

    // Writes a whole new LocalSyncConfig, so its other fields return to their defaults. It starts
    // no transport; that takes a run().
    void setType(const QString& type)
    {
        LocalSyncConfig config;
        config.type = type;
        env.localSyncConfig.setValue(config);
    }

    // Runs the service over WebSocket; its peer transport (null: none).
    WebSocketPeer* runWebSocketPeer()
    {
        setType(QStringLiteral("websocket"));
        service.run();
        // The cast gives null both when no transport was started and when the transport is of
        // another kind, so callers assert on the result before using it.
        return qobject_cast<WebSocketPeer*>(service.currentTransport());
    }

    // Connects `remote` to the peer's server as the terminal "kt-BAR" (id 4).
    static void introduceBar(const WebSocketPeer* peer, QWebSocket& remote)
    {
        remote.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(peer->listeningPort())));
        // A failed ASSERT leaves only this helper, not the test that called it; callers that go on
        // to use the connection therefore check HasFatalFailure(). The wait itself is needed
        // because a text message can't be sent before the socket is connected.
        ASSERT_TRUE(waitFor([&] { return remote.state() == QAbstractSocket::ConnectedState; }));
        // Returning from here means only that the handshake was sent. Callers wait for
        // service.isConnect() to know that the peer has taken it in.
        remote.sendTextMessage(LocalSyncWsMessage::serialize({{"type", "handshake"}, {"from", "kt-BAR"},
                                                              {"role", "peer"}, {"terminal_user_id", 4},
                                                              {"terminal_name", "Bar 1"}, {"long_name", "kitchen"},
                                                              {"port", 3999}}));
    }

    InterfacesScope interfaces{{loopbackInterface()}};
    Edition edition{QStringLiteral("kt")};
    TempStore store;
    AppEnv env;
    LogicService logic{&env};
    LocalSyncDBService service{&env, &logic};
};

} // namespace

TEST_F(FrontServiceTest, OnlyAKnownTypeStartsATransportOnceAndItStartsAgainAfterAStop)
{
    int typeChanges = 0;
    QObject::connect(&service, &LocalSyncDBService::typeChanged, [&] { ++typeChanges; });
    EXPECT_FALSE(service.isConnect());
    // The type is matched exactly: upper case or a leading space is enough for no transport to
    // start.
    for (const QString& type : {QStringLiteral("MQTT"), QStringLiteral(" websocket"), QStringLiteral("none")}) {
        setType(type);
        service.run();
        EXPECT_EQ(service.currentTransport(), nullptr) << type.toStdString();
        // enable() tells whether a type is set, not whether a transport runs: it is true for these
        // unknown types and false for the empty one below.
        EXPECT_TRUE(service.enable());
    }
    setType(QString());
    service.run();
    EXPECT_EQ(service.currentTransport(), nullptr);
    EXPECT_FALSE(service.enable());
    // Each of the four setType calls so far changed the value: to "MQTT", " websocket", "none" and
    // then empty.
    EXPECT_EQ(typeChanges, 4);

    auto* peer = runWebSocketPeer();
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->listeningPort(), quint16(env.waiterConfig.value().port));
    service.run();
    EXPECT_EQ(service.currentTransport(), peer) << "a running transport is neither replaced nor restarted";

    // A change of the type does not touch the running transport.
    setType(QStringLiteral("mqtt"));
    EXPECT_EQ(service.currentTransport(), peer);

    // Stopped (sign-out, database removal): the next run starts the sync again.
    service.stop();
    EXPECT_EQ(service.currentTransport(), nullptr);
    EXPECT_FALSE(service.isConnect());
    // The type was left at "mqtt" above, so it has to be set back for the next run to give a
    // WebSocketPeer.
    setType(QStringLiteral("websocket"));
    QCoreApplication::processEvents(); // the old transport goes
    service.run();
    auto* again = qobject_cast<WebSocketPeer*>(service.currentTransport());
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->listeningPort(), 0) << "the port of the stopped transport is free again";
}

TEST_F(FrontServiceTest, AnEmptyDeviceUuidIsReplacedByTheOneKeptInTheSettings)
{
    AppEnv fresh;
    // Declared after fresh, so it is destroyed first and its pointer to that environment stays
    // valid throughout. It shares only the logic service with the fixture.
    LocalSyncDBService front(&fresh, &logic);
    LocalSyncTimings timings = loopbackTimings();
    front.setTimings(timings);
    WaiterConfig waiter;
    waiter.port = freeTcpPort();
    fresh.waiterConfig.setValue(waiter);
    ASSERT_TRUE(fresh.uuid.value().isEmpty());
    // No sync type is set on this environment, so the WebSocketPeer expected below comes from the
    // default configuration.
    front.run();
    EXPECT_EQ(fresh.uuid.value(), vendorDeviceId());
    auto* peer = qobject_cast<WebSocketPeer*>(front.currentTransport());
    ASSERT_NE(peer, nullptr);
    // The transport must see the replaced uuid, not the empty one: run() has to fill it in before
    // the peer settles its identity.
    EXPECT_EQ(peer->selfIdentity(), LanIdentity::senderId(QStringLiteral("kt"), vendorDeviceId()));
}

TEST_F(FrontServiceTest, TheDeviceListShowsPeersAsTheyComeAndGo)
{
    PointTerminalConfig terminals;
    // Id 4 is the terminal_user_id that introduceBar sends, which is what ties the later
    // connection to this row. The row has no connection behind it yet.
    terminals.terminals << PointTerminal{4, QStringLiteral("kitchen"), QStringLiteral("Bar")};
    env.pointTerminalConfig.setValue(terminals);
    LocalDeviceModel* devices = service.devices();
    ASSERT_EQ(devices->rowCount(), 1);

    auto* peer = runWebSocketPeer();
    ASSERT_NE(peer, nullptr);

    QWebSocket remote;
    QList<QJsonObject> received;
    // Connected before the socket is opened, so that the peer's first message can't be missed.
    QObject::connect(&remote, &QWebSocket::textMessageReceived,
                     [&](const QString& text) { received << QJsonDocument::fromJson(text.toUtf8()).object(); });
    introduceBar(peer, remote);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitFor([&] { return service.isConnect(); }));
    ASSERT_TRUE(waitFor([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received.first().value("type").toString(), QStringLiteral("handshake"));
    EXPECT_EQ(received.first().value("from").toString(), LanIdentity::senderId(QStringLiteral("kt"), QStringLiteral("FRONT")));
    ASSERT_EQ(devices->rowCount(), 1) << "the configured terminal's row, not a second one";
    const QModelIndex bar = devices->index(0);
    // The configuration gave only an id and names; the uuid in the row comes from the handshake.
    EXPECT_EQ(devices->data(bar, LocalDeviceModel::UuidRole).toString(), QStringLiteral("kt-BAR"));
    EXPECT_TRUE(devices->data(bar, LocalDeviceModel::OnlineRole).toBool());
    // Among set ids the lower one leads, and -1 loses to a set id: 4 wins over -1 here, while in
    // the call-back test below 1 wins over 5.
    EXPECT_TRUE(devices->data(bar, LocalDeviceModel::IsMasterRole).toBool()) << "id 4 beats this terminal's -1";
    EXPECT_FALSE(service.isMaster());

    remote.close();
    ASSERT_TRUE(waitFor([&] { return !devices->data(devices->index(0), LocalDeviceModel::OnlineRole).toBool(); }));
    // A configured terminal keeps its row when it goes offline, whereas the row of a waiter device
    // is removed when it disconnects.
    EXPECT_EQ(devices->rowCount(), 1);
    EXPECT_FALSE(service.isConnect());
    EXPECT_TRUE(waitFor([&] { return service.isMaster(); })) << "alone again, this terminal is master";
}

// A peer's connection accepted by this terminal sends each message at once,
// as the connections it opens itself do: a small change is never held back
// until the peer acknowledges the last one (Nagle's algorithm).
TEST_F(FrontServiceTest, AcceptedPeerConnectionsSendWithoutDelay)
{
    auto* peer = runWebSocketPeer();
    ASSERT_NE(peer, nullptr);
    QWebSocket remote;
    introduceBar(peer, remote);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitFor([&] { return service.isConnect(); }));
    int connected = 0;
    // The search covers the peer's whole object tree. The test's own end of the connection isn't
    // part of it, so only sockets on the accepting side are checked.
    for (QTcpSocket* socket : peer->findChildren<QTcpSocket*>()) {
        if (socket->state() != QAbstractSocket::ConnectedState)
            continue;
        ++connected;
        EXPECT_EQ(socket->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
    }
    // Without this count the loop would also pass if it found no connected socket at all.
    EXPECT_EQ(connected, 1) << "the one accepted connection";
}

// A connected waiter device is heard from at each of its heartbeats: the
// device list never shows it as stale while it is connected.
TEST_F(FrontServiceTest, AConnectedWaiterDeviceIsHeardFromAtEachHeartbeat)
{
    auto* peer = runWebSocketPeer();
    ASSERT_NE(peer, nullptr);
    QStringList heard;
    QObject::connect(peer, &ILocalSyncDbService::heartbitDevice, [&](const LocalDevice& device) { heard << device.uuid; });

    QWebSocket waiter;
    waiter.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(peer->listeningPort())));
    ASSERT_TRUE(waitFor([&] { return waiter.state() == QAbstractSocket::ConnectedState; }));
    // The role "client" marks a waiter device; unlike a terminal's handshake, this one carries no
    // user id and no port.
    waiter.sendTextMessage(LocalSyncWsMessage::serialize({{"type", "handshake"}, {"from", "wt-W1"}, {"role", "client"},
                                                          {"terminal_name", "Официант 1"}, {"long_name", "waiter"}}));
    // The handshake already counts as being heard once, which is why the loop below expects 1 +
    // beat: 2, 3 and 4.
    ASSERT_TRUE(waitFor([&] { return heard.contains("wt-W1"); }));
    LocalDeviceModel* devices = service.devices();
    ASSERT_EQ(devices->rowCount(), 1);
    const qint64 connectedAt = devices->data(devices->index(0), LocalDeviceModel::LastHeartbeatRole).toLongLong();
    EXPECT_GT(connectedAt, 0);

    for (int beat = 1; beat <= 3; ++beat) {
        // Taken before sending and in whole seconds, so a heartbeat handled within the same second
        // gives an equal value; hence the "greater or equal" check.
        const qint64 sentAt = QDateTime::currentSecsSinceEpoch();
        waiter.sendTextMessage(LocalSyncWsMessage::serialize(
            {{"type", "request"}, {"request_id", QStringLiteral("hb-%1").arg(beat)}, {"from", "wt-W1"}, {"cmd", "heartbeat"}}));
        ASSERT_TRUE(waitFor([&] { return heard.count("wt-W1") == 1 + beat; })) << "heartbeat " << beat << " not heard";
        EXPECT_GE(devices->data(devices->index(0), LocalDeviceModel::LastHeartbeatRole).toLongLong(), sentAt);
        EXPECT_TRUE(devices->data(devices->index(0), LocalDeviceModel::OnlineRole).toBool());
    }
    // A heartbeat that names another device changes nothing (the waiter's
    // own next one, sent after it on the same socket, is heard).
    waiter.sendTextMessage(LocalSyncWsMessage::serialize(
        {{"type", "request"}, {"request_id", "hb-x"}, {"from", "wt-OTHER"}, {"cmd", "heartbeat"}}));
    waiter.sendTextMessage(LocalSyncWsMessage::serialize(
        {{"type", "request"}, {"request_id", "hb-4"}, {"from", "wt-W1"}, {"cmd", "heartbeat"}}));
    // One handshake, three beats and "hb-4" make 5. Messages on one socket are handled in order,
    // so by now the one naming "wt-OTHER" has been dealt with and its absence is conclusive.
    ASSERT_TRUE(waitFor([&] { return heard.count("wt-W1") == 5; }));
    EXPECT_FALSE(heard.contains("wt-OTHER"));
    EXPECT_EQ(devices->rowCount(), 1);
    waiter.close();
    ASSERT_TRUE(waitFor([&] { return devices->rowCount() == 0; }));
}

TEST(WaiterLink, OnlyTheWaiterEditionLinksAndDemoModeNeedsNoHost)
{
    Edition edition{QStringLiteral("kt")};
    TempStore store;
    AppEnv kitchen;
    LogicService logic(&kitchen);
    WaiterSyncDBService kitchenLink(&kitchen, &logic);
    int firstSyncs = 0;
    QObject::connect(&kitchenLink, &ISyncDBService::firstSyncFinished, [&] { ++firstSyncs; });
    kitchenLink.run();
    EXPECT_FALSE(kitchenLink.isConnect());
    // An empty request id tells the caller that the flow was not sent.
    EXPECT_TRUE(kitchenLink.sendRunFlow("create_order", {}).isEmpty()) << "nothing to send through";

    setEdition(QStringLiteral("wt"));
    // Must be created after the switch to "wt", because an AppEnv keeps the edition it was made
    // under.
    AppEnv waiter;
    WaiterConfig demo;
    // This host value selects demo mode, in which the link counts as connected without any server
    // to reach.
    demo.host_ip = QStringLiteral("demodata");
    waiter.waiterConfig.setValue(demo);
    WaiterSyncDBService demoLink(&waiter, &logic);
    QStringList order;
    QObject::connect(&demoLink, &ISyncDBService::firstSyncFinished, [&] { order << "first"; });
    QObject::connect(&demoLink, &ISyncDBService::syncFinished, [&] { order << "finished"; });
    demoLink.run();
    EXPECT_TRUE(demoLink.isConnect());
    ASSERT_TRUE(waitFor([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (QStringList{"first", "finished"}));
    // Even though the demo link reports itself connected, a flow sent through it gets no request
    // id.
    EXPECT_TRUE(demoLink.sendRunFlow("create_order", {}).isEmpty());
    setEdition(QStringLiteral("kt"));
    // Checked last, after the waits above have run the event loop, so a late signal from the
    // kitchen link would have been counted.
    EXPECT_EQ(firstSyncs, 0);
}

TEST(WaiterClient, AFlowSentBeforeTheLinkDroppedRunsOnceAndItsAnswerReachesTheWaiter)
{
    const InterfacesScope interfaces({loopbackInterface()});
    TempStore store;
    installSchema(store);
    const quint16 port = freeTcpPort();

    setEdition(QStringLiteral("kt"));
    AppEnv terminalEnv;
    terminalEnv.uuid.setValue(QStringLiteral("HOST"));
    WaiterConfig own;
    own.port = port;
    terminalEnv.waiterConfig.setValue(own);
    LogicService terminalLogic(&terminalEnv);
    WebSocketPeer peer(&terminalEnv, &terminalLogic);
    peer.setTimings(loopbackTimings());
    // Keeping the promises instead of answering leaves the flow unfinished while the link drops
    // and returns.
    QList<FlowResultPromise> held;
    QStringList ran;
    QObject::connect(&peer, &ILocalSyncDbService::runFlow,
                     [&](const QString& name, const QJsonObject&, const FlowResultPromise& promise) {
                         ran << name;
                         held << promise;
                     });
    peer.run();
    // The port was free a moment ago; a test beside this one may have taken
    // it since, and the terminal then listens on the next free one.
    const quint16 listening = peer.listeningPort();
    ASSERT_NE(listening, 0);

    setEdition(QStringLiteral("wt"));
    AppEnv waiterEnv;
    // The waiter's environment has taken "wt" by now, so its sender id stays "wt-WAITER" although
    // the process returns to "kt" for the rest of the test.
    setEdition(QStringLiteral("kt"));
    waiterEnv.uuid.setValue(QStringLiteral("WAITER"));
    WaiterConfig host;
    host.host_ip = QStringLiteral("127.0.0.1");
    host.port = listening;
    waiterEnv.waiterConfig.setValue(host);
    LogicService waiterLogic(&waiterEnv);
    WebSocketClient client(&waiterEnv, &waiterLogic);
    client.setTimings(loopbackTimings());
    QList<QJsonObject> results;
    QObject::connect(&client, &ILocalSyncDbService::flowResult, [&](const QJsonObject& obj) { results << obj; });
    client.run();
    // Both ends are checked, because the client may see the connection as open before the peer has
    // registered it by its handshake.
    ASSERT_TRUE(waitFor([&] { return client.isConnect() && peer.clientIds().contains(LanIdentity::senderId("wt", "WAITER")); }));

    const QString requestId = client.sendRunFlow("create_order", {{"table", 2}});
    // The flow must have started before the host stops; otherwise the test would cover a first
    // delivery after reconnecting, not a repeated one.
    ASSERT_TRUE(waitFor([&] { return ran.size() == 1; }));

    // The host goes away and comes back before the flow has finished.
    peer.stop();
    ASSERT_TRUE(waitFor([&] { return !client.isConnect(); }));
    // The same peer object is started again, so what it knows of the running request can outlive
    // the stop.
    peer.run();
    ASSERT_TRUE(waitFor([&] { return client.isConnect() && peer.clientIds().contains(LanIdentity::senderId("wt", "WAITER")); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(ran.size(), 1) << "the resent request does not run the flow again";

    // The flow's own value is false, yet the answer's status is "ok": the status says that the
    // flow ran, not what it returned.
    held.first()->addResult(FlowResult(QList<QJSValue>{QJSValue(false)}));
    held.first()->finish();
    held.clear();
    ASSERT_TRUE(waitFor([&] { return results.size() == 1; }));
    // The waiter matches the answer to its call by this id, which has to stay the same across the
    // reconnect.
    EXPECT_EQ(results.first().value("request_id").toString(), requestId);
    EXPECT_EQ(results.first().value("status").toString(), QStringLiteral("ok"));
    EXPECT_EQ(ran.size(), 1);
    client.stop();
}

TEST_F(FrontServiceTest, ALostPeerIsCalledBackOnThePortItAnnounced)
{
    TermianlConfig terminal = env.terminalConfig.value();
    // With 5 here and 1 announced by the other terminal, this one isn't master, and so it is the
    // side that calls back.
    terminal.user_id = 5;
    env.terminalConfig.setValue(terminal);
    auto* peer = runWebSocketPeer();
    ASSERT_NE(peer, nullptr);

    // The other terminal's own server, on the port its handshake announces.
    QWebSocketServer otherServer(QStringLiteral("Other"), QWebSocketServer::NonSecureMode);
    // Port 0 lets the system choose a free port; the handshake below announces the one it chose.
    ASSERT_TRUE(otherServer.listen(QHostAddress::LocalHost, 0));
    QList<QJsonObject> calledBack;
    QObject::connect(&otherServer, &QWebSocketServer::newConnection, [&] {
        QWebSocket* socket = otherServer.nextPendingConnection();
        QObject::connect(socket, &QWebSocket::textMessageReceived, [&calledBack](const QString& text) {
            calledBack << QJsonDocument::fromJson(text.toUtf8()).object();
        });
    });

    QWebSocket other;
    other.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(peer->listeningPort())));
    ASSERT_TRUE(waitFor([&] { return other.state() == QAbstractSocket::ConnectedState; }));
    other.sendTextMessage(LocalSyncWsMessage::serialize({{"type", "handshake"}, {"from", "kt-LOW"}, {"role", "peer"},
                                                         {"terminal_user_id", 1}, {"long_name", "kitchen"},
                                                         {"port", int(otherServer.serverPort())}}));
    // Waiting for the loss of mastership as well makes sure the handshake's id has been handled
    // before the connection is cut.
    ASSERT_TRUE(waitFor([&] { return service.isConnect() && !service.isMaster(); }));

    // The connection drops: this terminal (not master) calls the other back
    // on the port the other announced, not on its own.
    other.abort();
    ASSERT_TRUE(waitFor([&] { return !calledBack.isEmpty(); }));
    EXPECT_EQ(calledBack.first().value("type").toString(), QStringLiteral("handshake"));
    EXPECT_EQ(calledBack.first().value("from").toString(), LanIdentity::senderId(QStringLiteral("kt"), QStringLiteral("FRONT")));
    // The call back announces this terminal's listening port in turn, so the other side learns
    // where to reach it.
    EXPECT_EQ(calledBack.first().value("port").toInt(), int(peer->listeningPort()));
}

// The sync service interface's immediate request: the front service and
// every local transport make none, and answer it with a finished future
// without a value, through the interface as the flows call it.
TEST_F(FrontServiceTest, EveryLocalServiceAnswersAnImmediateRequestWithAFinishedEmptyFuture)
{
    WebSocketClient client(&env, &logic);
    WebSocketPeer peer(&env, &logic);
    MqttSyncDBService mqtt(&env, &logic);
    WaiterSyncDBService waiter(&env, &logic);
    // Held as interface pointers, so each call is dispatched as it is for a flow. None of these
    // services has been run, so the answer can't depend on a connection.
    const QList<std::pair<const char*, ISyncDBService*>> services = {
        {"front service", &service}, {"websocket client", &client}, {"websocket peer", &peer},
        {"mqtt", &mqtt}, {"waiter link", &waiter}};
    const QJsonObject request{{"orders", QJsonObject{{"type_operation", "post"}}}};
    for (const auto& [name, sync] : services) {
        SCOPED_TRACE(name);
        const QFuture<QJsonObject> answer = sync->httpRequestFuture(request);
        // Checked with no event loop in between: the future must be finished already when it is
        // returned, or a caller waiting on it could hang.
        EXPECT_TRUE(answer.isFinished());
        // Finished doesn't mean that there is a value: a caller has to look at the result count
        // before taking a result.
        EXPECT_EQ(answer.resultCount(), 0);
    }
}
