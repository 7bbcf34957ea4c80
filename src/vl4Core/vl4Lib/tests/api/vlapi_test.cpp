#include "api/vlapi.h"

#include "apitestutil.h"
#include "exceptions/vlapiexception.h"
#include "fakehttpserver.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtConcurrent>

using namespace apitest;

namespace {

constexpr qint64 T0 = 1700000000;

QByteArray tokenBody(int expiresIn = 3600, const QByteArray& access = "acc-1", const QByteArray& refresh = "ref-1")
{
    return R"({"access_token":")" + access + R"(","refresh_token":")" + refresh + R"(","expires_in":)"
        + QByteArray::number(expiresIn) + "}";
}

class VLAPITest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        routeThrough(server.port());
        api.setUseHttps(false);
        api.setDomain(QStringLiteral("cloud.test"));
        api.setClock([this] { return clock; });
        api.setTimeouts(5000, 5000);
    }
    void TearDown() override { stopRouting(); }

    // Signs in with a token that lives for the given time.
    void signIn(int expiresIn = 3600)
    {
        server.setHandler([&](const FakeHttpServer::Request&) { return FakeHttpServer::json(200, tokenBody(expiresIn)); });
        auto f = api.requestToken(QStringLiteral("acme"), QStringLiteral("dev-1"));
        ASSERT_TRUE(waitFinished(f));
        ASSERT_EQ(f.result().value("access_token").toString(), "acc-1");
    }

    template <typename T>
    QJsonObject resultOf(const QFuture<T>& f)
    {
        EXPECT_TRUE(waitFinished(f));
        return f.result();
    }

    FakeHttpServer server;
    VLAPI api;
    qint64 clock = T0;
};

} // namespace

TEST_F(VLAPITest, BuildsTheBaseAddress)
{
    VLAPI fresh;
    fresh.setDomain(QStringLiteral("cloud.test"));
    EXPECT_FALSE(fresh.buildUrl("/v1/ping").isValid()) << "no customer domain yet: the request fails";
    fresh.setUseHttps(false);
    // Registration takes its domain as the subdomain.
    ASSERT_TRUE(waitFinished(fresh.requestRegistration(QStringLiteral("acme"), QStringLiteral("x"))));
    EXPECT_EQ(fresh.buildUrl("/v1/ping").toString(), "http://acme.cloud.test/terminal/v1/ping");
    fresh.setUseHttps(true);
    EXPECT_EQ(fresh.buildUrl("/v2/sync-db").toString(), "https://acme.cloud.test/terminal/v2/sync-db");
    EXPECT_TRUE(VLAPI().useHttps()) << "https unless switched off";
    EXPECT_FALSE(VLAPI().ignoreSslErrors()) << "certificates are verified unless the user says otherwise";
}

TEST_F(VLAPITest, TokenRequestSendsTheClientHeadersAndStoresTheTokens)
{
    api.setVersion(QStringLiteral("4.2.0"), QStringLiteral("420"));
    api.setApp(QStringLiteral("kt"), QStringLiteral("kitchen"));
    api.setScreenInfo(1920.5, 1080, 1.23456789, 2);
    signIn(3600);

    const auto requests = server.requestsTo("/v1/oauth/token");
    ASSERT_EQ(requests.size(), 1);
    const auto& r = requests.first();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.url.toString(), "http://acme.cloud.test/terminal/v1/oauth/token");
    EXPECT_EQ(QJsonDocument::fromJson(r.body).object(),
              (QJsonObject{{"grant_type", "uuid"}, {"uuid", "dev-1"}}));
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("X-Version-Name"), "4.2.0");
    EXPECT_EQ(r.header("X-Version-Code"), "420");
    EXPECT_EQ(r.header("X-App"), "kitchen");
    EXPECT_EQ(r.header("X-Screen-Width"), "1920.5");
    EXPECT_EQ(r.header("X-Screen-Height"), "1080");
    EXPECT_EQ(r.header("X-Screen-Dpi"), "1.23457");
    EXPECT_EQ(r.header("X-Screen-Orientation"), "2");
    EXPECT_FALSE(r.header("X-Thread-Pool").isEmpty());
    EXPECT_FALSE(r.header("X-Os-Version").isEmpty());
    EXPECT_FALSE(r.header("X-Architecture").isEmpty());
    EXPECT_FALSE(r.hasHeader("Authorization"));
    EXPECT_FALSE(r.hasHeader("X-Support-Mode"));

    EXPECT_TRUE(api.hasAccessToken());
    EXPECT_EQ(api.tokenExpiresAt(), T0 + 3600 - 60);
}

TEST_F(VLAPITest, TokenLifetimeNeverLeavesTheTokenExpiredOnArrival)
{
    struct Case {
        QByteArray reply;
        qint64 expected;
    } cases[] = {
        {tokenBody(3600), T0 + 3540},
        {tokenBody(121), T0 + 61},
        {tokenBody(100), T0 + 50}, // short-lived: renewed half-way through its life
        {tokenBody(1), T0},
        {tokenBody(0), T0 + VLAPI::UnknownTokenLifetimeSecs},
        {R"({"access_token":"a","refresh_token":"r"})", T0 + VLAPI::UnknownTokenLifetimeSecs},
    };
    for (const Case& c : cases) {
        server.setHandler([&](const FakeHttpServer::Request&) { return FakeHttpServer::json(200, c.reply); });
        auto f = api.requestToken(QStringLiteral("acme"), QStringLiteral("dev-1"));
        ASSERT_TRUE(waitFinished(f));
        EXPECT_EQ(api.tokenExpiresAt(), c.expected) << c.reply.constData();
    }
}

TEST_F(VLAPITest, FailedTokenRequestKeepsTheTokensButTakesTheDomain)
{
    signIn();
    server.setHandler([](const FakeHttpServer::Request&) {
        return FakeHttpServer::json(400, R"({"code":1001,"message":"uuid required"})");
    });
    auto f = api.requestToken(QStringLiteral("other"), QString());
    ASSERT_TRUE(waitFinished(f));
    auto e = failureOf<VLAPIException>(f);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->error(), int(QNetworkReply::ProtocolInvalidOperationError));
    EXPECT_EQ(e->message(), "Требуется uuid");
    EXPECT_EQ(e->description(), "uuid required");
    EXPECT_EQ(api.subdomain(), "other");
    EXPECT_EQ(api.tokenExpiresAt(), T0 + 3540);
    EXPECT_TRUE(api.hasAccessToken());
}

TEST_F(VLAPITest, ExpiredTokenIsRefreshedOnceBeforeTheRequest)
{
    signIn(3600);
    clock = T0 + 3540; // equal to the expiry: still valid
    server.setHandler([](const FakeHttpServer::Request&) { return FakeHttpServer::json(200, R"({"id":1})", true); });
    EXPECT_EQ(resultOf(api.requestCreate(QJsonObject{{"a", 1}}, "/orders")).value("id").toInt(), 1);
    EXPECT_TRUE(server.requestsTo("/oauth/token").size() == 1);

    clock = T0 + 3541; // one second later: refreshed first
    server.setHandler([](const FakeHttpServer::Request& r) {
        if (r.url.path().endsWith("/oauth/token"))
            return FakeHttpServer::json(200, tokenBody(3600, "acc-2", "ref-2"));
        return FakeHttpServer::json(200, R"({"id":2})", true);
    });
    EXPECT_EQ(resultOf(api.requestCreate(QJsonObject{{"a", 1}}, "/orders")).value("id").toInt(), 2);
    const auto all = server.requests();
    ASSERT_EQ(all.size(), 4);
    EXPECT_TRUE(all[2].url.path().endsWith("/v1/oauth/token"));
    EXPECT_EQ(QJsonDocument::fromJson(all[2].body).object(),
              (QJsonObject{{"grant_type", "refresh_token"}, {"refresh_token", "ref-1"}}));
    EXPECT_FALSE(all[2].hasHeader("X-Screen-Width")) << "a refresh sends no screen headers";
    EXPECT_FALSE(all[2].hasHeader("Authorization"));
    EXPECT_EQ(all[3].url.path(), "/terminal/v1/orders");
    EXPECT_EQ(all[3].header("Authorization"), "Bearer acc-2");
    EXPECT_EQ(QJsonDocument::fromJson(all[3].body).object(), (QJsonObject{{"a", 1}}));
}

TEST_F(VLAPITest, ShortLivedRefreshesNeverLoop)
{
    // The server grants no usable lifetime: each request costs one refresh at
    // most, and the request itself is sent exactly once.
    signIn(3600);
    clock = T0 + 100000;
    server.setHandler([](const FakeHttpServer::Request& r) {
        if (r.url.path().endsWith("/oauth/token"))
            return FakeHttpServer::json(200, R"({"access_token":"a","refresh_token":"r","expires_in":-5})");
        return FakeHttpServer::json(200, "{}", true);
    });
    clock += 1;
    api.setClock([this] { return clock++; }); // time runs on with every look at the clock
    auto f = api.requestSyncDB(QJsonArray(), 0, {}, 5000);
    ASSERT_TRUE(waitFinished(f));
    EXPECT_NO_THROW(f.waitForFinished());
    EXPECT_EQ(server.requestsTo("/oauth/token").size(), 2); // sign-in + one refresh
    EXPECT_EQ(server.requestsTo("/v2/sync-db").size(), 1);
}

TEST_F(VLAPITest, FailedRefreshFailsTheRequestWithoutSendingIt)
{
    signIn(3600);
    clock = T0 + 4000;
    SignalCounter errors(&api, &VLAPI::errorRequest);
    server.setHandler([](const FakeHttpServer::Request&) {
        return FakeHttpServer::json(401, R"({"code":1009,"message":"refresh token revoked"})");
    });
    auto f = api.requestSyncOff();
    ASSERT_TRUE(waitFinished(f));
    auto e = failureOf<VLAPIException>(f);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->description(), "refresh token revoked");
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(server.requestsTo("/sync-off").size(), 0);
    EXPECT_EQ(api.tokenExpiresAt(), T0 + 3540);
}

TEST_F(VLAPITest, SyncDbBuildsItsQueryAndHeaders)
{
    signIn();
    api.enableSupportMode();
    server.setHandler([](const FakeHttpServer::Request&) {
        return FakeHttpServer::json(200, R"({"timestamp":5,"tables":{}})", true);
    });
    const QJsonArray body{QJsonObject{{"name", "order"}}};
    auto result = resultOf(api.requestSyncDB(body, 1234, {"menu", "user_general"}, 5000));
    EXPECT_EQ(result.value("timestamp").toInt(), 5);
    auto f = api.requestSyncDB(body, -7, {}, 5000);
    ASSERT_TRUE(waitFinished(f));

    const auto requests = server.requestsTo("/v2/sync-db");
    ASSERT_EQ(requests.size(), 2);
    const QList<QPair<QString, QString>> expected{
        {"return_only[]", "menu"}, {"return_only[]", "user_general"}, {"updated_after", "1234"}};
    EXPECT_EQ(QUrlQuery(requests[0].url).queryItems(QUrl::FullyDecoded), expected);
    EXPECT_EQ(requests[1].url.query(), "updated_after=-7");
    const auto& r = requests[0];
    EXPECT_EQ(QJsonDocument::fromJson(r.body).array(), body);
    EXPECT_EQ(r.header("Authorization"), "Bearer acc-1");
    EXPECT_EQ(r.header("Accept-Encoding"), "gzip");
    EXPECT_EQ(r.header("X-Support-Mode"), "1");
    EXPECT_FALSE(r.hasHeader("X-Os-Version"));
    EXPECT_FALSE(r.hasHeader("X-Screen-Width"));
}

TEST_F(VLAPITest, SyncDbDecodesByContentEncoding)
{
    signIn();
    const QByteArray good = R"({"timestamp":7})";
    struct Case {
        const char* name;
        FakeHttpServer::Response response;
        int expectedNetworkCode; // 0: success; -1: VLAPIException; -2: the network's error alone
    };
    auto withEncoding = [&](const QByteArray& encoding, const QByteArray& body) {
        FakeHttpServer::Response r = FakeHttpServer::json(200, body);
        r.headers << qMakePair(QByteArray("Content-Encoding"), encoding);
        return r;
    };
    const Case cases[] = {
        {"gzip", FakeHttpServer::json(200, good, true), 0},
        {"plain", FakeHttpServer::json(200, good), 0},
        {"deflate", withEncoding("deflate", good), 5001},
        {"capital GZIP", withEncoding("GZIP", gzipCompress(good)), 5001},
        {"gzip that is not", withEncoding("gzip", good), 5002},
        {"plain not json", FakeHttpServer::json(200, "<html>"), 5002},
        {"500 with json", FakeHttpServer::json(500, R"({"code":null,"message":"boom"})", true), -1},
        {"500 empty", FakeHttpServer::json(500, ""), -2},
        {"500 with a proxy's page", FakeHttpServer::json(500, "<html><body>Bad gateway</body></html>"), -2},
        {"plain json cut short", FakeHttpServer::json(200, good.chopped(1)), 5002},
        {"gzip cut short", withEncoding("gzip", gzipCompress(good).chopped(4)), 5002},
        {"plain json with garbage after it", FakeHttpServer::json(200, good + " x"), 5002},
    };
    // Both forms of the request (the parsed object, and the text the pull
    // reads piece by piece) decode and fail alike.
    auto check = [&](const Case& c, auto future, auto timestampOf) {
        SignalCounter errors(&api, &VLAPI::errorRequest);
        auto f = future();
        ASSERT_TRUE(waitFinished(f));
        if (c.expectedNetworkCode == 0) {
            EXPECT_EQ(timestampOf(f.result()), 7);
            EXPECT_EQ(errors.count(), 0);
        } else if (c.expectedNetworkCode == -1) {
            auto e = failureOf<VLAPIException>(f);
            ASSERT_TRUE(e);
            EXPECT_EQ(e->error(), int(QNetworkReply::InternalServerError));
            EXPECT_EQ(e->code(), 500);
            EXPECT_EQ(e->description(), "boom");
            EXPECT_EQ(errors.count(), 1);
        } else if (c.expectedNetworkCode == -2) {
            // A failure whose body is not the cloud's: told as the network tells it.
            auto e = failureOf<VLAPIException>(f);
            ASSERT_TRUE(e);
            EXPECT_EQ(e->error(), int(QNetworkReply::InternalServerError));
            EXPECT_EQ(e->httpStatus(), 500);
            EXPECT_EQ(e->message(), NetworkException(QNetworkReply::InternalServerError, 1, QJsonObject()).message());
            EXPECT_EQ(errors.count(), 1);
        } else {
            auto e = failureOf<NetworkException>(f);
            ASSERT_TRUE(e);
            EXPECT_EQ(e->error(), c.expectedNetworkCode);
            EXPECT_FALSE(failureOf<VLAPIException>(f));
            EXPECT_EQ(errors.count(), 1);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setHandler([&](const FakeHttpServer::Request&) { return c.response; });
        {
            SCOPED_TRACE("object");
            check(c, [&] { return api.requestSyncDB(QJsonArray(), 0, {}, 5000); },
                  [](const QJsonObject& reply) { return reply.value("timestamp").toInt(); });
        }
        {
            SCOPED_TRACE("text");
            check(c, [&] { return api.requestSyncDBText(QJsonArray(), 0, {}, 5000); },
                  [](const QByteArray& text) { return QJsonDocument::fromJson(text).object().value("timestamp").toInt(); });
        }
    }
}

TEST_F(VLAPITest, TimeOutsFailWithCodeFourAndCountOnlyForAuthenticatedRequests)
{
    signIn();
    api.setTimeouts(60, 60);
    server.setHandler([](const FakeHttpServer::Request&) {
        FakeHttpServer::Response r;
        r.hang = true;
        return r;
    });
    SignalCounter errors(&api, &VLAPI::errorRequest);

    struct Case {
        const char* name;
        std::function<APIFuture()> call;
        int emitted;
    } cases[] = {
        {"sync-db (caller's time-out)", [&] { return api.requestSyncDB({}, 0, {}, 60); }, 1},
        {"token", [&] { return api.requestToken("acme", "dev-1"); }, 0},
        {"log upload", [&] { return api.requestSendLogs({}); }, 0},
        {"resource", [&] { return api.requestGet("/orders"); }, 1},
        {"ping", [&] { return api.requestPing(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        auto f = c.call();
        ASSERT_TRUE(waitFinished(f, 3000));
        auto e = failureOf<NetworkException>(f);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->error(), int(QNetworkReply::TimeoutError));
        EXPECT_EQ(e->message(), "Время ожидания подключения к серверу истекло");
        EXPECT_EQ(errors.count(), c.emitted);
    }
}

TEST_F(VLAPITest, AuthenticatedFailureEmitsErrorRequestOnceAndIsNotRetried)
{
    signIn();
    SignalCounter errors(&api, &VLAPI::errorRequest);
    server.setHandler([](const FakeHttpServer::Request&) {
        return FakeHttpServer::json(401, R"({"code":401,"message":"expired"})", true);
    });
    auto f = api.requestPatch(QJsonObject{{"x", 1}}, "/orders/u1");
    ASSERT_TRUE(waitFinished(f));
    auto e = failureOf<VLAPIException>(f);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->error(), int(QNetworkReply::AuthenticationRequiredError));
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(server.requests().size(), 2); // sign-in + the patch, nothing more
    EXPECT_EQ(server.requests().last().method, "PATCH");
}

TEST_F(VLAPITest, LogUploadInflatesAlwaysAndNeverCounts)
{
    signIn();
    SignalCounter errors(&api, &VLAPI::errorRequest);
    server.setHandler([](const FakeHttpServer::Request&) { return FakeHttpServer::json(200, R"({"ok":true})"); });
    EXPECT_TRUE(resultOf(api.requestSendLogs(QJsonArray())).isEmpty()) << "plain JSON is not a gzip stream";
    EXPECT_EQ(server.requests().last().body, "[]");
    EXPECT_EQ(server.requests().last().header("Accept-Encoding"), "gzip");

    server.setHandler([](const FakeHttpServer::Request&) {
        return FakeHttpServer::json(500, R"({"code":1,"message":"db"})", true);
    });
    auto f = api.requestSendLogs(QJsonArray{QJsonObject{{"level", 1}}});
    ASSERT_TRUE(waitFinished(f));
    auto e = failureOf<VLAPIException>(f);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->description(), "db");
    EXPECT_EQ(errors.count(), 0);
}

TEST_F(VLAPITest, ResourceRequestsInflateTheirRepliesAndKeepTheirVerbs)
{
    signIn();
    server.setHandler([](const FakeHttpServer::Request& r) {
        if (r.method == "DELETE") {
            FakeHttpServer::Response empty;
            empty.status = 204;
            return empty;
        }
        if (r.method == "GET")
            return FakeHttpServer::json(200, R"({"plain":1})"); // not gzip: gives an empty object
        return FakeHttpServer::json(201, R"({"created":true})", true);
    });
    EXPECT_TRUE(resultOf(api.requestDelete("/orders/u1")).isEmpty());
    EXPECT_TRUE(resultOf(api.requestGet("/orders")).isEmpty());
    EXPECT_TRUE(resultOf(api.requestCreate({}, "/warehouse/invoices")).value("created").toBool());
    EXPECT_TRUE(resultOf(api.requestGet("orders")).isEmpty());

    const auto all = server.requests();
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(all[1].method, "DELETE");
    EXPECT_EQ(all[1].url.path(), "/terminal/v1/orders/u1");
    EXPECT_EQ(all[1].header("Content-Type"), "application/json");
    EXPECT_EQ(all[2].method, "GET");
    EXPECT_EQ(all[3].url.path(), "/terminal/v1/warehouse/invoices");
    EXPECT_EQ(all[4].url.path(), "/terminal/v1orders") << "the end point is appended as given";
}

TEST_F(VLAPITest, ClientOrdersReshapesTheReply)
{
    signIn();
    server.setHandler([](const FakeHttpServer::Request&) {
        return FakeHttpServer::json(200, R"({"items":[{"uuid":"o1"}],"_meta":{"pageCount":3},"x":1})", true);
    });
    auto result = resultOf(api.requestClientOrders(2, "abc"));
    EXPECT_EQ(result, (QJsonObject{{"orders", QJsonArray{QJsonObject{{"uuid", "o1"}}}}, {"pagesCount", 3}}));
    const QUrl url = server.requests().last().url;
    EXPECT_EQ(url.path(), "/terminal/v1/orders");
    EXPECT_TRUE(url.query(QUrl::FullyEncoded).endsWith("&page=2&client_uuid=abc"));
    EXPECT_TRUE(url.query(QUrl::FullyEncoded).contains("table,%20table.hall"));

    server.setHandler([](const FakeHttpServer::Request&) { return FakeHttpServer::json(200, "{}", true); });
    EXPECT_EQ(resultOf(api.requestClientOrders(-1, "abc")),
              (QJsonObject{{"orders", QJsonArray()}, {"pagesCount", 0}}));
}

TEST_F(VLAPITest, UploadPostsTheFileAsMultipart)
{
    signIn();
    QTemporaryDir dir;
    QFile file(dir.filePath("point.db"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("SQLite format 3\0payload", 23);
    file.close();
    SignalCounter errors(&api, &VLAPI::errorRequest);
    server.setHandler([](const FakeHttpServer::Request&) { return FakeHttpServer::json(200, R"({"id":9})"); });

    EXPECT_EQ(resultOf(api.requestUpload("db", file.fileName())).value("id").toInt(), 9);
    const auto r = server.requests().last();
    EXPECT_EQ(r.url.path(), "/terminal/v1/uploads/db");
    EXPECT_TRUE(r.header("Content-Type").startsWith("multipart/form-data; boundary="));
    EXPECT_TRUE(r.body.contains(R"(Content-Disposition: form-data; name="file"; filename="point.db")"));
    EXPECT_TRUE(r.body.contains(QByteArray("SQLite format 3\0payload", 23)));

    server.setHandler([](const FakeHttpServer::Request&) { return FakeHttpServer::json(413, R"({"message":"big"})"); });
    auto f = api.requestUpload("db", file.fileName());
    ASSERT_TRUE(waitFinished(f));
    EXPECT_TRUE(failureOf<VLAPIException>(f));
    EXPECT_EQ(errors.count(), 1);
}

TEST_F(VLAPITest, PingMeasuresWhateverTheAnswer)
{
    signIn();
    clock = T0 + 999999; // an expired token does not matter to a ping
    for (int status : {200, 500}) {
        server.setHandler([&](const FakeHttpServer::Request&) { return FakeHttpServer::json(status, "oops"); });
        auto result = resultOf(api.requestPing());
        EXPECT_TRUE(result.value("ping").isDouble());
        EXPECT_GE(result.value("ping").toInteger(-1), 0);
    }
    for (const auto& r : server.requests().mid(1)) {
        EXPECT_TRUE(r.url.path().endsWith("/v1/ping"));
        EXPECT_FALSE(r.hasHeader("Authorization"));
    }
}

TEST_F(VLAPITest, SupportModeHeaderOnEveryRequestOnlyOnceEnabled)
{
    server.setHandler([](const FakeHttpServer::Request&) { return FakeHttpServer::json(200, tokenBody()); });
    ASSERT_TRUE(waitFinished(api.requestRegistration("acme", "d")));
    EXPECT_FALSE(server.requests().last().hasHeader("X-Support-Mode"));
    api.enableSupportMode();
    ASSERT_TRUE(waitFinished(api.requestRegistration("acme", "d")));
    ASSERT_TRUE(waitFinished(api.requestToken("acme", "d")));
    ASSERT_TRUE(waitFinished(api.requestPing()));
    ASSERT_TRUE(waitFinished(api.requestSendLogs({})));
    const auto all = server.requests();
    for (qsizetype i = 1; i < all.size(); ++i)
        EXPECT_EQ(all[i].header("X-Support-Mode"), "1") << all[i].url.toString().toStdString();
}

TEST_F(VLAPITest, RequestsFromPoolThreadsRunOnTheMainLoop)
{
    signIn();
    server.setHandler([](const FakeHttpServer::Request&) { return FakeHttpServer::json(200, R"({"n":1})", true); });
    // A pool task blocks on the client's future, as the outbox push does.
    QFuture<int> task = QtConcurrent::run([this] {
        QFuture<QJsonObject> a = api.requestCreate({}, "/orders");
        QFuture<QJsonObject> b = api.requestDelete("/orders/x");
        return a.result().value("n").toInt() + b.result().value("n").toInt();
    });
    ASSERT_TRUE(waitFinished(task));
    EXPECT_EQ(task.result(), 2);
}

TEST_F(VLAPITest, NothingIsSentBeforeTheEventLoopRuns)
{
    auto f = api.requestPing();
    EXPECT_FALSE(f.isFinished());
    EXPECT_TRUE(server.requests().isEmpty());
    ASSERT_TRUE(waitFinished(f));
    EXPECT_EQ(server.requests().size(), 1);
}

namespace {

// A self-signed certificate for "acme.cloud.test", made for this test only.
const char TestCertificate[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIDMzCCAhugAwIBAgIUPCcDPtnpv3+YYdd/lebuyuc9S9AwDQYJKoZIhvcNAQEL\n"
    "BQAwGjEYMBYGA1UEAwwPYWNtZS5jbG91ZC50ZXN0MCAXDTI2MTIxNjE5MzczN1oY\n"
    "DzIxMjYxMTIyMTkzNzM3WjAaMRgwFgYDVQQDDA9hY21lLmNsb3VkLnRlc3QwggEi\n"
    "MA0GCSqGSIb3DQEBAQUAA4IBDwAwggEKAoIBAQCu+ruQAQuwyLXCEG0GbpBY9g70\n"
    "u7ytDCnEhFKA/tpNhy8OVooEV+tihO2es9OBqkk//4usViPqs9RTPs7ITPO78rDi\n"
    "OLvUZtvMCUrx7xzoCgyvqfzitIAkqbT3zV5CqD4a0dWo35/WSix7rO2X9LIl2o2C\n"
    "MG08G3Y/6NtbaVAev/rHi99ZFXO9gfj+XkxI5BkQX/mCpikPwHOiclqIxFJgofqS\n"
    "AmnlL711e69NqkVeKNzhr7z1ZkQj0dx/ycieoQrVKxOzCvCoVm/GFRxZFRoTp2Ai\n"
    "uM7bMAfSIq8stB0/AgYObmb8RKaQ1whSa0htmytn3EJSUVPCZEMu6bOf012JAgMB\n"
    "AAGjbzBtMB0GA1UdDgQWBBSB/Z2tMAtEQeodPkp9fdYJYQAy3TAfBgNVHSMEGDAW\n"
    "gBSB/Z2tMAtEQeodPkp9fdYJYQAy3TAPBgNVHRMBAf8EBTADAQH/MBoGA1UdEQQT\n"
    "MBGCD2FjbWUuY2xvdWQudGVzdDANBgkqhkiG9w0BAQsFAAOCAQEAArfBS9l7VFY/\n"
    "JVVwedBAalu9HHAyiPSz3lCSaJetyw+15u4XRb+DbyF8U6C4EerKY+akR9Pfx9ev\n"
    "pMlfk55MPYkdcoI5oUMUUnOAHtI5DGPJ6L559g93VdRMAp79xNfthy9eKNZRadFF\n"
    "uBnrqCYZY4J0YKKdOWsGW0w9pTHJ8G0I1/iQMNsRFRTW1EFfQuqnV7OO/RQfMPyy\n"
    "MMcKCE4pkS8ick+J+fp9RAZd4qPQB9cIoPrazdf2w7u0fi4AebP0+TlapY+/+inj\n"
    "FmiNeTH/DBINfEiTo6QdxB1rHAzedJct8cf24Ufh4V/f0bCektQiZJWZAJoBE80/\n"
    "Uk4shV27UQ==\n"
    "-----END CERTIFICATE-----\n";
const char TestKey[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIIEugIBADANBgkqhkiG9w0BAQEFAASCBKQwggSgAgEAAoIBAQCu+ruQAQuwyLXC\n"
    "EG0GbpBY9g70u7ytDCnEhFKA/tpNhy8OVooEV+tihO2es9OBqkk//4usViPqs9RT\n"
    "Ps7ITPO78rDiOLvUZtvMCUrx7xzoCgyvqfzitIAkqbT3zV5CqD4a0dWo35/WSix7\n"
    "rO2X9LIl2o2CMG08G3Y/6NtbaVAev/rHi99ZFXO9gfj+XkxI5BkQX/mCpikPwHOi\n"
    "clqIxFJgofqSAmnlL711e69NqkVeKNzhr7z1ZkQj0dx/ycieoQrVKxOzCvCoVm/G\n"
    "FRxZFRoTp2AiuM7bMAfSIq8stB0/AgYObmb8RKaQ1whSa0htmytn3EJSUVPCZEMu\n"
    "6bOf012JAgMBAAECgf8ypwcAH5aCxCmQQ/om/ezdiqZJsjOHdtAywNIhToCH3pES\n"
    "58NntVTlOTpG9rUoAayOGium5W1JaGnOZiAagCwy14Ul931DdhVhTXPtp2W/6paK\n"
    "sSF6WmqZVvTeWVTm5JY6ZChsaAadCu4McXmfDIjzNWyKg2f3GddzlmugXOU5Jack\n"
    "KmhnoQdgA5l7t3rIehbsujyK4mk3hvVSyfA7jje7/UA3oTdYAdq/aXuHGVewycS9\n"
    "77iMZo0kbg/ytRKEtDkd9uM5pslumnb8QIHzFMrPsCC0+Dz4v8gvWZaOa0KoISlW\n"
    "0rfottP5U5LKynr1P4xMtOtYsBuEgDixCqOqbSUCgYEA9d4cRP8+ayi2Ag5DB4GN\n"
    "02JO6DZFfCT0z9YW3gh93MflOPMjlyvwVkkmDXkt3PdTUaGf6/KdENXFBzN+trMj\n"
    "DarJdDhOZ2lZ/sCjWgz8G0/O8s1tSXJqAheTfsBGmyhAVghVOCj1ANkbrSpk6tPb\n"
    "9CQgZEP7ik6uGuu8nCUIlfUCgYEAtjDBegfK7O527LUHSXeqHNAiB5sqbaWMuyN4\n"
    "EXZNii+GZlnS1sNVLA9odAUPbHWuVD68qvDY5PAarzoW75UpwRWAFIXUDxB7v8wR\n"
    "Loo3vl2DgovcDs2dDL3tnRG5Rpuj15yLOlxdgoX44RmwS/Y6Ul1hDGJaJAnaV/XG\n"
    "qLblGMUCgYAiKH6C83cnihtnQ7X6R/x9Pq45wrh6m+PLMDIzHLjnwHnPJLBwIzGb\n"
    "u0PnIUvG5DGWKL9AF4/Ms/ZQns3e8hpPnseoNt5lrZRMOVU4gI9R+A+HWhTx3Exw\n"
    "B/h85peonLn7eeLlD4OiX4dh0n78xPxM+evqIivDNlUn9lJY2yhLNQKBgFTaUlH+\n"
    "bSF6UsMd8P3jkMQIn8DBILqefvPtqg8f9S8lwUfMD+lcYj+6EWDvtmZCTOYJrh9D\n"
    "OxEtTpBL0sDUzPSTieqFBeXaPHhwl5QAZcPwk75qWxw94SY9Evyzc4ISHPXff+y3\n"
    "dgnDUc2tBDHsxO71dKyq5eag/CM5YcPUItEtAoGASAA9lGntiOGeXiwwHAFVajJC\n"
    "VqeX5S+2a4/SEiBQHUokFee3XAAyN4YhCaLmMYx8ArYOaI5uqqDNtMhGHaYrVRgX\n"
    "LSYUZV/ztxDb//j9QUqFicXk6DuRSSS9wVkpX08Pgrx71Gkn6nIpZV0mcoqScfrY\n"
    "zOTxBTrmGD76vu+rhBc=\n"
    "-----END PRIVATE KEY-----\n";

} // namespace

TEST_F(VLAPITest, ServerCertificatesAreVerifiedUnlessTheUserTurnsItOff)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    server.enableTls(QSslCertificate(QByteArray(TestCertificate)), QSslKey(QByteArray(TestKey), QSsl::Rsa));
    server.setHandler([](const FakeHttpServer::Request&) { return FakeHttpServer::json(200, tokenBody()); });
    api.setUseHttps(true);

    auto refused = api.requestToken(QStringLiteral("acme"), QStringLiteral("dev-1"));
    ASSERT_TRUE(waitFinished(refused));
    auto e = failureOf<VLAPIException>(refused);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->error(), int(QNetworkReply::SslHandshakeFailedError));
    EXPECT_TRUE(server.requests().isEmpty()) << "nothing is sent to an unverified server";
    EXPECT_FALSE(api.hasAccessToken());

    api.setIgnoreSslErrors(true); // the user's explicit switch
    auto accepted = api.requestToken(QStringLiteral("acme"), QStringLiteral("dev-1"));
    ASSERT_TRUE(waitFinished(accepted));
    EXPECT_EQ(accepted.result().value("access_token").toString(), "acc-1");
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().url.path(), "/terminal/v1/oauth/token");
}
