// A token renewal that fails heals itself, against the cloud stand-in: the
// terminal asks for a new token by its uuid and the sync goes on; when the
// cloud refuses that too, the terminal goes offline, checks the cloud on its
// timer (never renewing in a loop) and syncs again once the cloud answers.
#include "api/vlapi.h"
#include "api/vlapiservice.h"
#include "appcore/appenv.h"
#include "cloudsynctestutil.h"
#include "config/termianlconfig.h"
#include "logcapture.h"
#include "services/syncdb/backsyncdbservice.h"
#include "tempstore.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace cloudsynctest;

namespace {

class TokenRenewalTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { standin = new Standin(); }
    static void TearDownTestSuite()
    {
        delete standin;
        standin = nullptr;
    }

    TokenRenewalTest()
    {
        installSchema(store);
        api.setVersion(QStringLiteral("4.0.0"), QStringLiteral("400"));
        api.setApp(QStringLiteral("kt"), QStringLiteral("kitchen"));
        api.setUseHttps(false);
        api.setDomain(standin->host());
        env.uuid.setValue(TerminalUuid);
        env.domain.setValue(QStringLiteral("127"));
        TermianlConfig terminal = env.terminalConfig.value();
        terminal.check_online_timeout = 50;
        env.terminalConfig.setValue(terminal);
        apiService.setMinimumCheckInterval(10);
        SyncConfig config;
        config.http_sync_ms = 600000; // one pull per test step, none by the timer
        env.syncConfig.setValue(config);
    }

    void SetUp() override
    {
        ASSERT_TRUE(standin->startError().isEmpty()) << standin->startError().toStdString();
        standin->control("POST", "/reset");
        QFuture<QJsonObject> signedIn = apiService.requestToken(QStringLiteral("127"));
        ASSERT_TRUE(waitForFuture(signedIn));
        ASSERT_NO_THROW(signedIn.waitForFinished());
        ASSERT_TRUE(env.isOnline.value());
        standin->control("DELETE", "/requests");
    }

    void TearDown() override { service.stop(); }

    // The client's clock moved on past any token it holds: expired.
    void expireTheToken()
    {
        clockOffset += 100000;
        api.setClock([offset = clockOffset] { return QDateTime::currentSecsSinceEpoch() + offset; });
    }
    bool pull()
    {
        const QFuture<void> done = service.terminalSync(true);
        return waitForFuture(done, 30000);
    }
    int menuRows() const { return store.scalar(QStringLiteral("SELECT COUNT(*) FROM menu")).toInt(); }
    int recorded(const QString& endpoint) const { return standin->requests(endpoint).size(); }

    static Standin* standin;
    TempStore store;
    AppEnv env;
    VLAPI api;
    VLApiService apiService{&env, &api};
    BackSyncDBService service{&api, &env};
    qint64 clockOffset = 0;
};

Standin* TokenRenewalTest::standin = nullptr;

} // namespace

TEST_F(TokenRenewalTest, AnEmptyOrRefusedRefreshIsFollowedByANewTokenAndTheSyncGoesOn)
{
    const QList<std::pair<const char*, QJsonObject>> faults = {
        {"empty answer", {{"endpoint", "refresh"}, {"kind", "status"}, {"status", 200}, {"empty", true}}},
        {"refused refresh", {{"endpoint", "refresh"}, {"kind", "status"}, {"status", 401}}},
    };
    for (const auto& [name, fault] : faults) {
        SCOPED_TRACE(name);
        store.exec(QStringLiteral("DELETE FROM menu"));
        env.lastUpdate.setValue(0); // a whole pull again
        standin->control("DELETE", "/requests");
        standin->addFault(fault);
        expireTheToken();

        ASSERT_TRUE(pull());
        EXPECT_GT(menuRows(), 0);
        EXPECT_EQ(standin->recordedEndpoints(), (QStringList{"refresh", "token", "sync-db"}));
        EXPECT_TRUE(env.isOnline.value());
        EXPECT_EQ(apiService.apiErrorCount(), 0);
        standin->control("DELETE", "/faults");
    }
}

TEST_F(TokenRenewalTest, WithNoTokenToBeHadTheTerminalGoesOfflineAndComesBackWithTheCloud)
{
    LogCapture log;
    standin->addFault({{"endpoint", "refresh"}, {"kind", "status"}, {"status", 200}, {"empty", true}});
    standin->addFault({{"endpoint", "token"}, {"kind", "status"}, {"status", 503}});
    expireTheToken();

    ASSERT_TRUE(pull());
    EXPECT_EQ(menuRows(), 0);
    ASSERT_TRUE(waitFor([&] { return !env.isOnline.value(); }));
    EXPECT_TRUE(apiService.isCheckingOnline());
    // Offline, the terminal checks the cloud by the uuid on its timer; it
    // never renews by itself in a loop.
    ASSERT_TRUE(waitFor([&] { return recorded(QStringLiteral("token")) >= 3; }));
    EXPECT_EQ(recorded(QStringLiteral("refresh")), 1);
    EXPECT_EQ(recorded(QStringLiteral("sync-db")), 0);
    EXPECT_FALSE(env.isOnline.value());

    // The cloud gives tokens again: online, and the sync runs by itself.
    standin->control("DELETE", "/faults");
    ASSERT_TRUE(waitFor([&] { return env.isOnline.value(); }, 30000));
    EXPECT_FALSE(apiService.isCheckingOnline());
    ASSERT_TRUE(waitFor([&] { return menuRows() > 0; }, 30000));
    EXPECT_EQ(recorded(QStringLiteral("refresh")), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("[API] op=renew status=error")));
}
