#pragma once

#include "api/vlapi.h"
#include "cloudstandin.h"
#include "services/syncdb/backsyncdbservice.h"
#include "waiterflowsfixture.h"

// The waiter flows that talk to the cloud, against the cloud stand-in on
// 127.0.0.1 (one per test suite, reset before each test), through the real
// API client and cloud sync service.
class CloudFlowsTest : public WaiterFlowsTest
{
protected:
    // The active terminal of the stand-in's demo venue.
    static inline const QString TerminalUuid = QStringLiteral("7e5a0c1d-0000-4000-8000-00000000c001");

    static void SetUpTestSuite() { standin = new CloudStandin(); }
    static void TearDownTestSuite()
    {
        delete standin;
        standin = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(standin->startError().isEmpty()) << standin->startError().toStdString();
        WaiterFlowsTest::SetUp();
        standin->control("POST", "/reset");
        api = std::make_unique<VLAPI>();
        api->setUseHttps(false);
        api->setDomain(standin->host());
        const QFuture<QJsonObject> token = api->requestToken("127", TerminalUuid);
        ASSERT_TRUE(waiterflows::waitUntil([&] { return token.isFinished(); }));
        ASSERT_FALSE(token.result().value("access_token").toString().isEmpty());
        cloud = std::make_unique<BackSyncDBService>(api.get(), env.get());
        services.syncDBService = cloud.get();
    }

    void TearDown() override
    {
        if (cloud)
            cloud->stop();
        services.syncDBService = nullptr;
        cloud.reset();
        api.reset();
        WaiterFlowsTest::TearDown();
    }

    // Sends the queued `http_sync` rows to the stand-in.
    void push()
    {
        const QFuture<void> done = cloud->httpSync(true);
        ASSERT_TRUE(waiterflows::waitUntil([&] { return done.isFinished(); }));
    }
    // The stand-in's resource requests: "METHOD path", in order.
    QStringList resourceRequests()
    {
        QStringList list;
        for (const QJsonValue& record : standin->requests("resource"))
            list << record["method"].toString() + ' ' + record["path"].toString();
        return list;
    }
    QJsonObject lastResourceBody()
    {
        const QJsonArray records = standin->requests("resource");
        return records.isEmpty() ? QJsonObject() : records.last()["body"].toObject();
    }
    QJsonArray cloudItems(const QString& resource)
    {
        return standin->controlObject("GET", "/resources/" + resource).value("items").toArray();
    }

    static inline CloudStandin* standin = nullptr;
    std::unique_ptr<VLAPI> api;
    std::unique_ptr<BackSyncDBService> cloud;
};
