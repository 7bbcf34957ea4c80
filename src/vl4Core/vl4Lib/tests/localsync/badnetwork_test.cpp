// The waiter link over a bad network: the fault proxy of tools/netfault-proxy
// stands between the waiter client and the host terminal's peer service, in
// one process on loopback.

#include "appcore/appenv.h"
#include "hostprocess.h"
#include "localsynctestutil.h"
#include "netfaultproxy.h"
#include "repos/logicservice.h"
#include "services/syncdb/lanidentity.h"
#include "services/syncdb/websocket/websocketclient.h"
#include "services/syncdb/websocket/websocketpeer.h"
#include "utils/vendordeviceid.h"

#include <gtest/gtest.h>

#include <QTimer>

using namespace localsynctest;

namespace {

LocalSyncTimings shortTimings()
{
    LocalSyncTimings timings;
    timings.debounceMs = 0;
    timings.heartbeatMs = 100;
    timings.reconnectMs = 50;
    timings.deliveryRetryMs = 50;
    timings.connectTimeoutMs = 500;
    timings.keepToLoopback();
    timings.discoveryPort = freeUdpPort();
    return timings;
}

// A host terminal and a waiter device that reaches it through the proxy.
class WaiterOverBadNetwork : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installSchema(store);
        hostEnv.uuid.setValue(QStringLiteral("HOST"));
        WaiterConfig own;
        own.port = freeTcpPort();
        hostEnv.waiterConfig.setValue(own);
        host.setTimings(shortTimings());
        QObject::connect(&host, &ILocalSyncDbService::runFlow,
                         [this](const QString& name, const QJsonObject&, const FlowResultPromise& promise) {
                             ran << name;
                             // Answered from the event loop, as a flow is.
                             QTimer::singleShot(0, [promise] {
                                 promise->addResult(FlowResult(QList<QJSValue>{QJSValue(true)}));
                                 promise->finish();
                             });
                         });
        host.run();
        ASSERT_NE(host.listeningPort(), 0);
        proxy = std::make_unique<NetfaultProxy>(host.listeningPort());
        ASSERT_TRUE(proxy->isRunning());

        setEdition(QStringLiteral("wt"));
        waiterEnv = std::make_unique<AppEnv>();
        setEdition(QStringLiteral("kt"));
        waiterEnv->uuid.setValue(QStringLiteral("WAITER"));
        WaiterConfig link;
        link.host_ip = QStringLiteral("127.0.0.1");
        link.port = proxy->port();
        waiterEnv->waiterConfig.setValue(link);
        waiterLogic = std::make_unique<LogicService>(waiterEnv.get());
        client = std::make_unique<WebSocketClient>(waiterEnv.get(), waiterLogic.get());
        client->setTimings(shortTimings());
        QObject::connect(client.get(), &ILocalSyncDbService::flowResult,
                         [this](const QJsonObject& obj) { results << obj; });
        client->run();
        ASSERT_TRUE(linked());
    }

    void TearDown() override
    {
        if (client)
            client->stop();
        host.stop();
    }

    bool linked()
    {
        return waitFor([&] {
            return client->isConnect() && host.clientIds().contains(LanIdentity::senderId("wt", "WAITER"));
        });
    }

    // A flow asked for now runs on the host and its answer reaches the waiter.
    bool flowGoesThrough()
    {
        const qsizetype before = results.size();
        const QString requestId = client->sendRunFlow("create_order", {{"table", 2}});
        return waitFor([&] { return results.size() > before; })
               && results.last().value("request_id").toString() == requestId;
    }

    InterfacesScope interfaces{{loopbackInterface()}};
    Edition edition{QStringLiteral("kt")};
    TempStore store;
    AppEnv hostEnv;
    LogicService hostLogic{&hostEnv};
    WebSocketPeer host{&hostEnv, &hostLogic};
    QStringList ran;
    std::unique_ptr<NetfaultProxy> proxy;
    std::unique_ptr<AppEnv> waiterEnv;
    std::unique_ptr<LogicService> waiterLogic;
    std::unique_ptr<WebSocketClient> client;
    QList<QJsonObject> results;
};

} // namespace

// The path to the host dies without a word (nothing passes either way, the
// connection stays open): the waiter notices within a few heartbeats, stops
// showing itself linked, and is linked again once the network is back.
TEST_F(WaiterOverBadNetwork, AHostThatFallsSilentIsLeftAndCalledAgainWhenTheNetworkIsBack)
{
    ASSERT_TRUE(flowGoesThrough());
    ASSERT_TRUE(proxy->fault("up", "stall 0"));
    ASSERT_TRUE(proxy->fault("down", "stall 0"));
    EXPECT_TRUE(waitFor([&] { return !client->isConnect(); }, 20000)) << "the waiter still shows a dead link as up";
    ASSERT_TRUE(proxy->clear());
    ASSERT_TRUE(linked());
    EXPECT_TRUE(flowGoesThrough());
    EXPECT_EQ(ran.size(), 2);
}

// The link drops, and the waiter's next attempt reaches a host that never
// answers its upgrade: the attempt is given up at the connection time-out
// and the one after it links once the network is back.
TEST_F(WaiterOverBadNetwork, AReconnectionWhoseUpgradeIsNeverAnsweredIsGivenUpAndTriedAgain)
{
    ASSERT_TRUE(proxy->fault("up", "blackhole"));
    proxy->control(QStringLiteral("drop"));
    ASSERT_TRUE(waitFor([&] { return proxy->count(QStringLiteral("connections")) >= 2; }));
    ASSERT_TRUE(proxy->clear());
    ASSERT_TRUE(waitFor([&] { return client->isConnect(); }, 20000)) << "the waiter waits for ever on the lost upgrade";
    ASSERT_TRUE(linked());
    EXPECT_TRUE(flowGoesThrough());
}
