// The log upload service against the cloud stand-in: batches of at most 100
// lines, failures that keep the lines, the notice at every fifth failure in a
// row, and the switches that send nothing.
#include "backgroundtest.h"

#include "api/vlapi.h"
#include "appcore/appenv.h"
#include "cloudstandin.h"
#include "services/logs/logservice.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace bgtest;

namespace {

const QString Domain = QStringLiteral("demo");
const QString ActiveTerminal = QStringLiteral("7e5a0c1d-0000-4000-8000-00000000c001");

class LogUploadTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { standin = std::make_unique<CloudStandin>(); }
    static void TearDownTestSuite() { standin.reset(); }

    void SetUp() override
    {
        if (!standin->startError().isEmpty())
            GTEST_FAIL() << standin->startError().toStdString();
        standin->control("POST", "/reset");
        apitest::routeThrough(standin->port());
        api.setUseHttps(false);
        api.setDomain(QStringLiteral("cloud.test"));
        api.setVersion(QStringLiteral("4.0.0"), QStringLiteral("400"));
        api.setApp(QStringLiteral("kt"), QStringLiteral("kitchen"));
        api.setScreenInfo(1280, 800, 160, 1);
        // The token is fetched before the service exists, so the uploads find the API ready to
        // use.
        QFuture<QJsonObject> token = api.requestToken(Domain, ActiveTerminal);
        ASSERT_TRUE(waitFinished(token));
        ASSERT_TRUE(api.hasAccessToken());
        // Forgets the token request made just above; what is recorded from here on comes from the
        // test.
        standin->control("DELETE", "/requests");

        // Only the lines this test writes are in the store.
        logStoreThreshold.store(100);
        // Offline while the service is built and its store opened, so the upload starts at the
        // moment a test chooses by setting isOnline to true.
        env.isOnline.setValue(false);
        configure(true, 4, 100);
        service = std::make_unique<LogService>(&api, &env);
        service->writer().setLocation(dir.path());
        service->writer().start();
    }
    void TearDown() override
    {
        // The service holds pointers to the API and the environment, so it goes first, and only
        // then are the threshold and the routing put back.
        service.reset();
        logStoreThreshold.store(0);
        apitest::stopRouting();
    }

    void configure(bool enabled, int level, int periodMs)
    {
        LogConfig config;
        config.enabled = enabled;
        config.push_lvl = level;
        config.period_push_ms = periodMs;
        env.logConfig.setValue(config);
    }

    // Writes straight to the writer, past the threshold of 100 set in SetUp, which holds back
    // captured messages only. The `line` value starts at 1, and all lines have level 3.
    void seed(int count)
    {
        for (int i = 0; i < count; ++i)
            service->writer().write(QStringLiteral("kitchen line %1").arg(i), QStringLiteral("orders.cpp"),
                                    QStringLiteral("run"), i + 1, 3);
        ASSERT_TRUE(waitFinished(service->writer().flush()));
    }

    // Counts in the file itself, so it shows what has been marked as sent and not what the service
    // believes.
    int unsent() const
    {
        StoreReader store(service->writer().filePath());
        return store.scalar(QStringLiteral("SELECT count(*) FROM logs WHERE is_sync = 0")).toInt();
    }

    // The number of lines of each upload the stand-in received, in order.
    static QList<int> batches()
    {
        QList<int> sizes;
        for (const QJsonValue& record : standin->requests(QStringLiteral("logs")))
            sizes << record.toObject().value(QStringLiteral("body")).toArray().size();
        return sizes;
    }

    static std::unique_ptr<CloudStandin> standin;
    QTemporaryDir dir;
    VLAPI api;
    AppEnv env;
    std::unique_ptr<LogService> service;
};

std::unique_ptr<CloudStandin> LogUploadTest::standin;

} // namespace

TEST_F(LogUploadTest, TwoHundredFiftyLinesGoUpAsOneHundredOneHundredAndFifty)
{
    // All 250 lines are in the store before the service goes online, otherwise the sizes of the
    // batches would depend on timing.
    seed(250);
    env.isOnline.setValue(true); // the change runs the service
    EXPECT_TRUE(service->isPushTimerActive());
    EXPECT_EQ(service->pushInterval(), 100);
    // Was 100 since SetUp; 4 is the level given to configure().
    EXPECT_EQ(logStoreThreshold.load(), 4) << "the first push sets the stored level";

    ASSERT_TRUE(waitUntil([&] { return unsent() == 0; })) << "unsent: " << unsent();
    // Two full batches and the rest: 100 + 100 + 50 = 250, with no empty upload after them.
    EXPECT_EQ(batches(), (QList<int>{100, 100, 50}));

    const QJsonArray records = standin->requests(QStringLiteral("logs"));
    for (const QJsonValue& record : records)
        EXPECT_EQ(record.toObject().value(QStringLiteral("violations")).toArray(), QJsonArray());
    // The oldest line leads the first batch; its `line` is 1 because seed() writes i + 1.
    const QJsonObject first = records.first().toObject().value(QStringLiteral("body")).toArray().first().toObject();
    EXPECT_EQ(first.value(QStringLiteral("message")).toString(), QStringLiteral("kitchen line 0"));
    EXPECT_EQ(first.value(QStringLiteral("level")).toInt(), 3);
    EXPECT_EQ(first.value(QStringLiteral("file")).toString(), QStringLiteral("orders.cpp"));
    EXPECT_EQ(first.value(QStringLiteral("function")).toString(), QStringLiteral("run"));
    EXPECT_EQ(first.value(QStringLiteral("line")).toInt(), 1);
    EXPECT_GT(first.value(QStringLiteral("timestamp")).toInteger(), 1700000000);
    // The row id matters to the local store alone, for marking lines as sent, and is not uploaded.
    EXPECT_FALSE(first.contains(QStringLiteral("id")));
    // The default of -1 keeps a missing "logs" value apart from a true count of 0.
    EXPECT_EQ(standin->controlObject("GET", "/state").value(QStringLiteral("logs")).toInt(-1), 250)
        << QJsonDocument(standin->controlObject("GET", "/state")).toJson().toStdString();
}

TEST_F(LogUploadTest, FailedUploadsKeepTheLinesAndEveryFifthFailureIsReported)
{
    SystemLogRecorder systemLog;
    seed(30);
    // The fault is used up after five uploads, so the sixth one gets through without the test
    // having to remove it.
    standin->addFault({{"path", "/v1/logs"}, {"kind", "status"}, {"status", 500}, {"message", "Cloud down"},
                       {"count", 5}});
    // Watches from before the service goes online, so the notice cannot be missed.
    QSignalSpy pushes(service.get(), &IService::push);
    env.isOnline.setValue(true);

    ASSERT_TRUE(waitUntil([&] { return pushes.count() == 1; }));
    EXPECT_EQ(unsent(), 30) << "nothing is marked sent while uploads fail";
    // Five failures were logged but one notice was sent: the system log gets each failure, the
    // user only the fifth in a row.
    EXPECT_EQ(systemLog.matching(QStringLiteral("[LOGS] op=sent status=error msg=")).size(), 5);
    EXPECT_TRUE(systemLog.matching(QStringLiteral("[LOGS] op=sent status=error msg=")).first().startsWith(
        QStringLiteral("logservice ")));
    EXPECT_EQ(pushes.first().at(0).value<PushType>(), PushType::BackgroundError);
    EXPECT_TRUE(pushes.first().at(1).toString().startsWith(QStringLiteral("Не удалось отправить логи: ")));
    EXPECT_FALSE(pushes.first().at(2).toBool());
    EXPECT_EQ(service->failedPushCount(), 0) << "the count starts again after the notice";

    ASSERT_TRUE(waitUntil([&] { return unsent() == 0; })) << "the kept lines go up once the cloud answers";
    EXPECT_EQ(batches(), (QList<int>{30, 30, 30, 30, 30, 30}));
    EXPECT_EQ(pushes.count(), 1);
}

TEST_F(LogUploadTest, NothingIsSentInSupportModeOrWhenUploadingIsOff)
{
    // First shows that this setup does upload, so that the silence checked further down is due to
    // the switches.
    seed(10);
    env.isOnline.setValue(true);
    ASSERT_TRUE(waitUntil([&] { return unsent() == 0; }));
    standin->control("DELETE", "/requests");
    // Stops the service so that its timer cannot push in between; the pushes below are the ones
    // called by hand.
    service->stop();
    seed(10);

    env.supportMode.setValue(true);
    // 1 is a value the push would not set itself: had it gone on to apply the configuration, the
    // threshold would now be 4.
    logStoreThreshold.store(1);
    service->pushLogs();
    EXPECT_EQ(logStoreThreshold.load(), 1) << "support mode leaves the stored level alone";
    env.supportMode.setValue(false);

    // The level of 2 must be ignored while uploading is off; the threshold becomes 100 and not 2.
    configure(false, 2, 100);
    service->pushLogs();
    EXPECT_EQ(logStoreThreshold.load(), 100) << "uploading off: nothing more is stored";
    // Both pushes returned without starting an upload; a store read shows the
    // lines untouched and the stand-in saw nothing.
    EXPECT_EQ(unsent(), 10);
    EXPECT_TRUE(batches().isEmpty());
}

TEST_F(LogUploadTest, OfflineRunOpensTheStoreAndStopsTheTimer)
{
    // SetUp had raised the threshold to 100; it is put back to 0 here to see that an offline run()
    // leaves it alone.
    logStoreThreshold.store(0);
    service->run();
    EXPECT_FALSE(service->isPushTimerActive());
    EXPECT_EQ(logStoreThreshold.load(), 0) << "every level is stored until the first push";

    // A period of 0 counts as not given. Taken literally, it would make the timer fire without a
    // pause.
    configure(true, 2, 0);
    env.isOnline.setValue(true);
    EXPECT_EQ(service->pushInterval(), LogService::DefaultPushPeriodMs) << "no period given: the default one";
    // Going offline has to stop the timer by itself, without a call to stop().
    env.isOnline.setValue(false);
    EXPECT_FALSE(service->isPushTimerActive());
}
