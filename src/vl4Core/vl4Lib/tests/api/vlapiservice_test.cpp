#include "api/vlapiservice.h"

#include "api/vlapi.h"
#include "apitestutil.h"
#include "appcore/appenv.h"
#include "config/termianlconfig.h"
#include "exceptions/vlapiexception.h"
#include "fakehttpserver.h"
#include "logcapture.h"
#include "models/syncmodel.h"

#include <gtest/gtest.h>

#include <QJSEngine>
#include <QJsonDocument>

#include <memory>

using namespace apitest;

namespace {

const QByteArray TokenReply = R"({"access_token":"acc-secret","refresh_token":"ref-secret","expires_in":3600})";

class VLApiServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        routeThrough(server.port());
        api.setUseHttps(false);
        api.setDomain(QStringLiteral("cloud.test"));
        api.setTimeouts(5000, 5000);
        env.uuid.setValue(QStringLiteral("dev-1"));
        service.setMinimumCheckInterval(1);
        server.setHandler([](const FakeHttpServer::Request&) { return FakeHttpServer::json(200, TokenReply); });
    }
    void TearDown() override { stopRouting(); }

    void setTerminal(int maxApiError, int checkOnlineTimeout)
    {
        TermianlConfig terminal = env.terminalConfig.value();
        terminal.max_api_error = maxApiError;
        terminal.check_online_timeout = checkOnlineTimeout;
        env.terminalConfig.setValue(terminal);
    }

    QJsonObject tokenBodyOf(const FakeHttpServer::Request& r) const
    {
        return QJsonDocument::fromJson(r.body).object();
    }

    FakeHttpServer server;
    AppEnv env;
    VLAPI api;
    VLApiService service{&env, &api};
};

} // namespace

TEST_F(VLApiServiceTest, SignInByDomain)
{
    env.isOnline.setValue(false);
    SignalCounter logged(&service, &IPointService::logged);
    SignalCounter errors(&service, &IService::error);

    auto f = service.requestToken(QStringLiteral("acme"));
    ASSERT_TRUE(waitFinished(f));
    EXPECT_EQ(f.result().value("access_token").toString(), "acc-secret");
    EXPECT_EQ(logged.count(), 1);
    EXPECT_EQ(errors.count(), 0);
    EXPECT_TRUE(service.isLogged());
    EXPECT_TRUE(env.isOnline.value());
    EXPECT_FALSE(env.supportMode.value());

    const auto r = server.requests().last();
    EXPECT_EQ(r.url.host(), "acme.cloud.test");
    EXPECT_EQ(tokenBodyOf(r).value("uuid").toString(), "dev-1");
    EXPECT_FALSE(r.hasHeader("X-Support-Mode"));

    service.run();
    EXPECT_TRUE(service.isLogged());
    service.stop();
    EXPECT_FALSE(service.isLogged());
}

TEST_F(VLApiServiceTest, FailedSignInChangesNothing)
{
    env.isOnline.setValue(false);
    SignalCounter logged(&service, &IPointService::logged);
    server.setHandler([](const FakeHttpServer::Request&) {
        return FakeHttpServer::json(401, R"({"code":401,"message":"unknown terminal"})");
    });
    auto f = service.requestToken(QStringLiteral("acme"));
    ASSERT_TRUE(waitFinished(f));
    EXPECT_TRUE(failureOf<VLAPIException>(f));
    EXPECT_EQ(logged.count(), 0);
    EXPECT_FALSE(service.isLogged());
    EXPECT_FALSE(env.isOnline.value());
}

TEST_F(VLApiServiceTest, SupportLoginUsesTheDomainPartOnly)
{
    struct Case {
        QString entered;
        QString host;
        QString uuid;
    } cases[] = {
        {"acme/7d1c", "acme.cloud.test", "7d1c"},
        {"acme/", "acme.cloud.test", ""},
        {"acme/x/y", "acme.cloud.test", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered.toStdString());
        auto f = service.requestToken(c.entered);
        ASSERT_TRUE(waitFinished(f));
        EXPECT_NO_THROW(f.waitForFinished());
        const auto r = server.requests().last();
        EXPECT_EQ(r.url.host(), c.host);
        EXPECT_EQ(tokenBodyOf(r).value("uuid").toString(), c.uuid);
        EXPECT_EQ(r.header("X-Support-Mode"), "1");
        EXPECT_EQ(env.uuid.value(), c.uuid);
        EXPECT_EQ(api.subdomain(), "acme");
    }
    EXPECT_TRUE(env.supportMode.value());
    EXPECT_TRUE(api.isSupportMode());
    EXPECT_TRUE(env.syncModel.supportMode());

    // Later requests keep the support header and the plain domain.
    auto g = service.requestRegistration(QStringLiteral("acme"));
    ASSERT_TRUE(waitFinished(g));
    EXPECT_EQ(server.requests().last().header("X-Support-Mode"), "1");
    EXPECT_EQ(server.requests().last().url.host(), "acme.cloud.test");
}

TEST_F(VLApiServiceTest, SupportLoginKeepsALockedUuid)
{
    env.uuid.lock();
    SignalCounter uuidChanged(&env.uuid, &PrivateEnvVariable::changed);
    auto f = service.requestRegistration(QStringLiteral("acme/other"));
    ASSERT_TRUE(waitFinished(f));
    EXPECT_EQ(env.uuid.value(), "dev-1");
    EXPECT_EQ(uuidChanged.count(), 0);
    EXPECT_EQ(tokenBodyOf(server.requests().last()).value("uuid").toString(), "dev-1");
    EXPECT_TRUE(server.requests().last().url.path().endsWith("/v1/registration"));
    EXPECT_TRUE(env.supportMode.value());
}

TEST_F(VLApiServiceTest, OutdatedProgramIsAWarningNotAFailure)
{
    const struct {
        QByteArray reply;
        int warnings;
    } cases[] = {
        {R"({"access_token":"a","refresh_token":"r","expires_in":3600,"is_outdated":true})", 1},
        {R"({"access_token":"a","refresh_token":"r","expires_in":3600,"is_outdated":"true"})", 0},
        {R"({"access_token":"a","refresh_token":"r","expires_in":3600,"is_outdated":false})", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.constData());
        server.setHandler([&](const FakeHttpServer::Request&) { return FakeHttpServer::json(200, c.reply); });
        QStringList order;
        auto a = QObject::connect(&service, &IService::error, [&](const QString& title, const QString& message) {
            order << "error";
            EXPECT_EQ(title, "У вас устаревшая версия программы");
            EXPECT_EQ(message, "Ваша версия устарела и скоро перестанет работать. Обновите программу");
        });
        auto b = QObject::connect(&service, &IPointService::logged, [&] { order << "logged"; });
        auto f = service.requestToken(QStringLiteral("acme"));
        ASSERT_TRUE(waitFinished(f));
        QObject::disconnect(a);
        QObject::disconnect(b);
        EXPECT_EQ(order, c.warnings ? QStringList({"error", "logged"}) : QStringList({"logged"}));
    }
}

TEST_F(VLApiServiceTest, CountedErrorsTakeTheTerminalOffline)
{
    const struct {
        int maxApiError;
        int errorsToOffline;
    } cases[] = {{3, 3}, {1, 1}, {0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxApiError);
        VLApiService fresh(&env, &api);
        fresh.setMinimumCheckInterval(1);
        env.isOnline.setValue(true);
        setTerminal(c.maxApiError, 60000);
        SignalCounter onlineChanged(&env.isOnline, &PrivateEnvVariable::changed);
        for (int i = 1; i < c.errorsToOffline; ++i)
            fresh.increaseApiError();
        EXPECT_TRUE(env.isOnline.value());
        EXPECT_FALSE(fresh.isCheckingOnline());
        fresh.increaseApiError();
        EXPECT_FALSE(env.isOnline.value());
        EXPECT_TRUE(fresh.isCheckingOnline());
        EXPECT_EQ(fresh.onlineCheckInterval(), 60000);
        // A further error restarts the check with the value read now; the flag stays.
        setTerminal(c.maxApiError, 45000);
        fresh.increaseApiError();
        EXPECT_EQ(fresh.onlineCheckInterval(), 45000);
        EXPECT_EQ(onlineChanged.count(), 1);
    }
}

TEST_F(VLApiServiceTest, FailedCloudRequestsAreCountedThroughTheClient)
{
    setTerminal(2, 60000);
    ASSERT_TRUE(waitFinished(service.requestToken(QStringLiteral("acme"))));
    server.setHandler([](const FakeHttpServer::Request&) { return FakeHttpServer::json(500, "{}", true); });
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(waitFinished(api.requestDelete("/orders/x")));
    ASSERT_TRUE(waitFinished(api.requestSendLogs({}))); // the log upload is not counted
    ASSERT_TRUE(waitFinished(api.requestPing()));       // nor is the ping
    EXPECT_EQ(service.apiErrorCount(), 2);
    EXPECT_FALSE(env.isOnline.value());
}

// Failures count in a row: a request that succeeds in between ends the row,
// so failures spread over hours never take a working cloud offline. The
// environment's cloudState says the same in words.
TEST_F(VLApiServiceTest, OnlyFailuresInARowTakeTheTerminalOffline)
{
    setTerminal(3, 60000);
    qint64 clock = 1000;
    service.setClock([&] { return clock; });
    ASSERT_TRUE(waitFinished(service.requestToken(QStringLiteral("acme"))));
    bool cloudUp = true;
    server.setHandler([&](const FakeHttpServer::Request&) {
        return cloudUp ? FakeHttpServer::json(200, "{}") : FakeHttpServer::json(503, R"({"message":"down"})");
    });
    auto request = [&](bool up) {
        cloudUp = up;
        ++clock;
        ASSERT_TRUE(waitFinished(api.requestDelete("/orders/x")));
        QCoreApplication::processEvents();
    };

    // Six failures over the day, never three in a row.
    for (int round = 0; round < 3; ++round) {
        request(false);
        request(false);
        EXPECT_EQ(service.apiErrorCount(), 2);
        EXPECT_EQ(env.cloudState.value().errorsInRow, 2);
        EXPECT_EQ(env.cloudState.value().failingSince, clock - 1);
        EXPECT_FALSE(env.cloudState.value().lastError.isEmpty());
        request(true);
        EXPECT_EQ(service.apiErrorCount(), 0);
        EXPECT_EQ(env.cloudState.value().errorsInRow, 0);
        EXPECT_EQ(env.cloudState.value().failingSince, 0);
    }
    EXPECT_TRUE(env.isOnline.value());
    EXPECT_FALSE(service.isCheckingOnline());
    EXPECT_EQ(env.cloudState.value().offlineSince, 0);

    // Three in a row do.
    for (int i = 0; i < 3; ++i)
        request(false);
    EXPECT_FALSE(env.isOnline.value());
    EXPECT_TRUE(service.isCheckingOnline());
    const CloudState offline = env.cloudState.value();
    EXPECT_EQ(offline.errorsInRow, 3);
    EXPECT_EQ(offline.failingSince, clock - 2);
    EXPECT_EQ(offline.offlineSince, clock);
    EXPECT_EQ(offline.lastError, "В данный момент сервер не может обработать запрос.");

    // A sign-in ends the row and the offline spell alike.
    cloudUp = true;
    server.setHandler([](const FakeHttpServer::Request&) { return FakeHttpServer::json(200, TokenReply); });
    ASSERT_TRUE(waitFinished(service.requestToken(QStringLiteral("acme"))));
    EXPECT_TRUE(env.isOnline.value());
    EXPECT_EQ(env.cloudState.value().errorsInRow, 0);
    EXPECT_EQ(env.cloudState.value().offlineSince, 0);
}

TEST_F(VLApiServiceTest, OnlineCheckSignsInAgainUntilItSucceeds)
{
    env.domain.setValue(QStringLiteral("acme/7d1c")); // kept in its support form by an older sign-in
    setTerminal(1, 20);
    bool cloudUp = false;
    server.setHandler([&](const FakeHttpServer::Request&) {
        return cloudUp ? FakeHttpServer::json(200, TokenReply) : FakeHttpServer::json(503, R"({"message":"down"})");
    });
    SignalCounter logged(&service, &IPointService::logged);
    service.increaseApiError();
    ASSERT_FALSE(env.isOnline.value());

    ASSERT_TRUE(waitUntil([&] { return server.requests().size() >= 2; }));
    EXPECT_FALSE(env.isOnline.value()) << "failed checks change nothing";
    EXPECT_TRUE(service.isCheckingOnline());
    EXPECT_EQ(service.apiErrorCount(), 1);

    cloudUp = true;
    ASSERT_TRUE(waitUntil([&] { return env.isOnline.value(); }));
    EXPECT_EQ(service.apiErrorCount(), 0);
    EXPECT_FALSE(service.isCheckingOnline());
    EXPECT_EQ(logged.count(), 0) << "an online check is no sign-in";
    for (const auto& r : server.requests()) {
        EXPECT_EQ(r.url.host(), "acme.cloud.test");
        EXPECT_TRUE(r.url.path().endsWith("/v1/oauth/token"));
    }
}

TEST_F(VLApiServiceTest, OnlineCheckNeverOverlapsItself)
{
    setTerminal(1, 5);
    server.setHandler([](const FakeHttpServer::Request&) {
        FakeHttpServer::Response r = FakeHttpServer::json(200, TokenReply);
        r.delayMs = 80;
        return r;
    });
    service.increaseApiError();
    ASSERT_TRUE(waitUntil([&] { return env.isOnline.value(); }));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(VLApiServiceTest, AnOnlineCheckAnsweredAfterTheServiceIsGoneChangesNothing)
{
    env.domain.setValue(QStringLiteral("acme"));
    env.isOnline.setValue(false);
    ASSERT_FALSE(api.hasAccessToken());
    auto quitting = std::make_unique<VLApiService>(&env, &api);
    quitting->checkOnline();
    quitting.reset(); // gone before the cloud answers

    // The client takes the answer (its token) and then hands it on: to no
    // service any more, which neither aborts nor changes the environment.
    ASSERT_TRUE(waitUntil([&] { return api.hasAccessToken(); }));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(env.isOnline.value());
}

TEST_F(VLApiServiceTest, SettingsOfTheEnvironmentReachTheClient)
{
    env.host.setValue(QStringLiteral("cloud.example.test"));
    EXPECT_EQ(api.domain(), "cloud.example.test");
    env.host.setValue(QString());
    EXPECT_EQ(api.domain(), VLAPI::defaultDomain());
    env.useHttps.setValue(false);
    EXPECT_FALSE(api.useHttps());
    env.useHttps.setValue(true);
    EXPECT_TRUE(api.useHttps());
    EXPECT_FALSE(api.ignoreSslErrors());
    env.ignoreSslError.setValue(true);
    EXPECT_TRUE(api.ignoreSslErrors());
    service.setUseHttps(false);
    EXPECT_FALSE(api.useHttps());
}

TEST_F(VLApiServiceTest, ScriptCallbacksGetTheOutcome)
{
    QJSEngine engine;
    QJSValue record = engine.evaluate("(function() { got = Array.prototype.slice.call(arguments); })");
    ASSERT_TRUE(record.isCallable());
    ASSERT_TRUE(waitFinished(service.requestToken(QStringLiteral("acme"))));
    auto got = [&] { return engine.globalObject().property("got"); };

    service.pingCluster(record);
    ASSERT_TRUE(waitUntil([&] { return got().isArray(); }));
    EXPECT_FALSE(got().property(0).toBool());
    EXPECT_GE(got().property(1).toInt(), 0);
    EXPECT_TRUE(got().property(1).isNumber());

    engine.globalObject().deleteProperty("got");
    server.setHandler([](const FakeHttpServer::Request&) { return FakeHttpServer::json(200, R"({"ok":1})"); });
    service.sendDb(record);
    ASSERT_TRUE(waitUntil([&] { return got().isArray(); }));
    EXPECT_EQ(got().property("length").toInt(), 0);
    EXPECT_TRUE(server.requests().last().url.path().endsWith("/v1/uploads/db"));

    engine.globalObject().deleteProperty("got");
    api.setTimeouts(40, 40);
    server.setHandler([](const FakeHttpServer::Request&) {
        FakeHttpServer::Response r;
        r.hang = true;
        return r;
    });
    service.sendDb(record);
    ASSERT_TRUE(waitUntil([&] { return got().isArray(); }));
    EXPECT_EQ(got().property(0).toString(), "Время ожидания подключения к серверу истекло");
    EXPECT_EQ(got().property(1).toString(), "");
}

TEST_F(VLApiServiceTest, TokensNeverReachTheLog)
{
    LogCapture log;
    ASSERT_TRUE(waitFinished(service.requestToken(QStringLiteral("acme/7d1c"))));
    setTerminal(1, 10);
    service.increaseApiError();
    ASSERT_TRUE(waitUntil([&] { return env.isOnline.value(); }));
    EXPECT_FALSE(log.messages().isEmpty());
    for (const QString& line : log.messages()) {
        EXPECT_FALSE(line.contains("acc-secret")) << line.toStdString();
        EXPECT_FALSE(line.contains("ref-secret")) << line.toStdString();
    }
}
