// The bearer token goes to the cloud's own origin only: a redirect that the
// cloud (or a proxy in front of it) answers with is followed within that
// origin and fails the request when it leads anywhere else. Two stand-ins on
// loopback: the cloud, and a second one on another port as the other host,
// whose record shows whatever reached it.
#include "api/vlapi.h"

#include "apitestutil.h"
#include "cloudstandin.h"
#include "exceptions/networkexception.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QNetworkProxy>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace apitest;

namespace {

const QString RedirectedTerminal = QStringLiteral("7e5a0c1d-0000-4000-8000-00000000c001");

class CloudRedirect : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        cloud = std::make_unique<CloudStandin>();
        elsewhere = std::make_unique<CloudStandin>();
    }
    static void TearDownTestSuite()
    {
        cloud.reset();
        elsewhere.reset();
    }

    void SetUp() override
    {
        for (CloudStandin* standin : {cloud.get(), elsewhere.get()}) {
            if (!standin->startError().isEmpty())
                GTEST_FAIL() << standin->startError().toStdString();
            standin->control("POST", "/reset");
        }
        // Straight to the loopback addresses, no proxy in between.
        sharedNetworkAccessManager()->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        api.setUseHttps(false);
        api.setDomain(cloud->host()); // "127" "." "0.0.1:<port>"
        api.setVersion(QStringLiteral("4.0.0"), QStringLiteral("400"));
        api.setApp(QStringLiteral("kt"), QStringLiteral("kitchen"));
        api.setScreenInfo(1280, 800, 160, 1);
        api.setTimeouts(10000, 10000);
        // The tests need a client that holds a token, since the point is whether that token
        // travels along with a redirect.
        auto token = api.requestToken(QStringLiteral("127"), RedirectedTerminal);
        ASSERT_TRUE(waitFinished(token, 10000));
        ASSERT_NO_THROW(token.waitForFinished());
        // Clears the token request just made; otherwise the tests' exact request counts would be
        // off by one.
        cloud->control("DELETE", "/requests");
        elsewhere->control("DELETE", "/requests");
        ASSERT_TRUE(dir.isValid());
        // The upload case needs an existing file to send. It is closed, and so written out, when
        // db goes out of scope at the end of SetUp().
        QFile db(dir.filePath(QStringLiteral("point.db")));
        ASSERT_TRUE(db.open(QIODevice::WriteOnly));
        db.write("SQLite format 3");
    }
    // Replaces the direct connection of SetUp() with the closed proxy port again, as the network
    // manager is shared beyond this fixture.
    void TearDown() override { stopRouting(); }

    static QString originOf(const CloudStandin& standin)
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(standin.port());
    }

    static std::unique_ptr<CloudStandin> cloud;
    static std::unique_ptr<CloudStandin> elsewhere;
    VLAPI api;
    QTemporaryDir dir;
};

std::unique_ptr<CloudStandin> CloudRedirect::cloud;
std::unique_ptr<CloudStandin> CloudRedirect::elsewhere;

} // namespace

TEST_F(CloudRedirect, ARedirectToAnotherOriginFailsTheRequestAndNothingReachesIt)
{
    struct Case {
        const char* group;
        QString path;   // below /terminal
        QString method;
        int status;     // of the redirect
        // When true, errorRequest must be emitted once for the failure; when false, not at all.
        bool counted;   // an authenticated request that counts as failed
        std::function<APIFuture()> call;
    };
    // The logs case sends one complete entry, so that there is something to deliver.
    const QJsonArray logs{QJsonObject{{"timestamp", 1}, {"level", 2}, {"message", "m"}, {"file", "f.cpp"},
                                      {"line", 3}, {"function", "fn"}}};
    // One row for each kind of request, with the redirect statuses 301, 302, 303, 307 and 308
    // spread over them. By the HTTP standard 307 and 308 keep method and body, while the others
    // may turn a POST into a GET, so both ways of following are covered.
    const QList<Case> cases{
        {"registration", "/v1/registration", "POST", 307, false,
         [&] { return api.requestRegistration(QStringLiteral("127"), RedirectedTerminal); }},
        {"token", "/v1/oauth/token", "POST", 302, false,
         [&] { return api.requestToken(QStringLiteral("127"), RedirectedTerminal); }},
        {"sync-db", "/v2/sync-db", "POST", 302, true, [&] { return api.requestSyncDB(QJsonArray(), 0, {}, 10000); }},
        {"sync-db, kept method", "/v2/sync-db", "POST", 308, true,
         [&] { return api.requestSyncDB(QJsonArray(), 0, {"hall"}, 10000); }},
        {"logs", "/v1/logs", "POST", 307, false, [&] { return api.requestSendLogs(logs); }},
        {"sync-off", "/v1/sync-off", "POST", 302, true, [&] { return api.requestSyncOff(); }},
        {"upload", "/v1/uploads/db", "POST", 307, true,
         [&] { return api.requestUpload(QStringLiteral("db"), dir.filePath(QStringLiteral("point.db"))); }},
        {"ping", "/v1/ping", "POST", 302, false, [&] { return api.requestPing(); }},
        {"resource get", "/v1/orders/ord-1", "GET", 302, true,
         [&] { return api.requestGet(QStringLiteral("/orders/ord-1")); }},
        {"resource create", "/v1/orders", "POST", 307, true,
         [&] { return api.requestCreate(QJsonObject{{"uuid", "ord-1"}}, QStringLiteral("/orders")); }},
        {"resource patch", "/v1/orders/ord-1", "PATCH", 301, true,
         [&] { return api.requestPatch(QJsonObject{{"number", 8}}, QStringLiteral("/orders/ord-1")); }},
        {"resource delete", "/v1/orders/ord-1", "DELETE", 303, true,
         [&] { return api.requestDelete(QStringLiteral("/orders/ord-1")); }},
        {"client orders", "/v1/orders", "GET", 302, true,
         [&] { return api.requestClientOrders(1, QStringLiteral("cl-1")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        // The fault of the previous row and both records go first, so that each row starts from
        // nothing and a failure belongs to its own group.
        cloud->control("DELETE", "/faults");
        cloud->control("DELETE", "/requests");
        elsewhere->control("DELETE", "/requests");
        cloud->addFault(QJsonObject{{"path", c.path},
                                    {"method", c.method},
                                    {"kind", "redirect"},
                                    {"status", c.status},
                                    {"location", originOf(*elsewhere) + "/terminal" + c.path}});
        // Connected before the call, so that no emission is missed, and new in each round, so that
        // the count starts at zero.
        SignalCounter errors(&api, &VLAPI::errorRequest);

        auto f = c.call();
        ASSERT_TRUE(waitFinished(f, 15000));
        auto e = failureOf<NetworkException>(f);
        ASSERT_TRUE(e) << "the request must fail";
        // The specific code matters: a time-out or a plain HTTP error would also fail the request,
        // but would not show that the redirect was refused.
        EXPECT_EQ(e->error(), NetworkException::ForeignRedirect);
        EXPECT_FALSE(e->message().isEmpty());
        EXPECT_EQ(errors.count(), c.counted ? 1 : 0);

        const QJsonArray asked = cloud->requests();
        // A single request means that the client did not try again after the refusal.
        ASSERT_EQ(asked.size(), 1);
        // Confirms that the request really met the redirect, and did not fail for some other
        // reason before it.
        EXPECT_EQ(asked.first().toObject().value("fault").toObject().value("kind").toString(), "redirect");
        EXPECT_EQ(elsewhere->requests(), QJsonArray()) << "nothing, the token least of all, reaches the other host";
    }
    // Thirteen refused redirects later the client still holds its token: such a failure is not
    // taken as a lost sign-in.
    EXPECT_TRUE(api.hasAccessToken());
}

TEST_F(CloudRedirect, ARedirectWithinTheCloudsOwnOriginIsFollowedWithTheToken)
{
    // The fault applies once, so the first request is redirected and the second, to the same path,
    // gets the normal answer. Without the count the redirect would keep leading back to itself.
    cloud->addFault(QJsonObject{{"path", "/v2/sync-db"},
                                {"kind", "redirect"},
                                {"status", 307},
                                {"count", 1},
                                {"location", originOf(*cloud) + "/terminal/v2/sync-db?updated_after=0"}});
    auto f = api.requestSyncDB(QJsonArray(), 0, {}, 10000);
    ASSERT_TRUE(waitFinished(f, 15000));
    // The menu table can only come from the second answer, as the first one was the redirect.
    EXPECT_TRUE(f.result().value("tables").toObject().contains("menu"));

    const QJsonArray asked = cloud->requests(QStringLiteral("sync-db"));
    ASSERT_EQ(asked.size(), 2);
    // Index 0 is the redirected request and index 1 the followed one; its valid status shows that
    // the token was sent again.
    EXPECT_EQ(asked.at(1).toObject().value("auth").toObject().value("status").toString(), "valid");
    EXPECT_EQ(elsewhere->requests(), QJsonArray());
}

// Another port or another host of loopback is another origin, as is the
// same host under another scheme.
TEST_F(CloudRedirect, AnotherPortOrSchemeIsAnotherOrigin)
{
    // Each address differs from the cloud's origin in one part: the host, then the scheme, then
    // the port.
    const QStringList locations{
        QStringLiteral("http://127.0.0.2:%1/terminal/v1/sync-off").arg(cloud->port()),
        QStringLiteral("https://127.0.0.1:%1/terminal/v1/sync-off").arg(cloud->port()),
        originOf(*elsewhere) + "/terminal/v1/sync-off",
    };
    for (const QString& location : locations) {
        SCOPED_TRACE(location.toStdString());
        // Removes the previous location, so that the fault added next is the one that answers.
        cloud->control("DELETE", "/faults");
        cloud->addFault(QJsonObject{{"path", "/v1/sync-off"}, {"kind", "redirect"}, {"location", location}});
        auto f = api.requestSyncOff();
        ASSERT_TRUE(waitFinished(f, 15000));
        auto e = failureOf<NetworkException>(f);
        ASSERT_TRUE(e);
        // Nothing has to listen at the first two addresses: the expected code is the refusal of
        // the redirect, not a failed connection or TLS handshake.
        EXPECT_EQ(e->error(), NetworkException::ForeignRedirect);
    }
    EXPECT_EQ(elsewhere->requests(), QJsonArray());
}
