// The cloud client against the cloud stand-in, which checks every request
// strictly (headers, bodies, query) and answers like the cloud.
#include "api/vlapi.h"

#include "apitestutil.h"
#include "cloudstandin.h"
#include "exceptions/vlapiexception.h"
#include "refusedport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace apitest;

namespace {

const QString Domain = QStringLiteral("demo");
const QString ActiveTerminal = QStringLiteral("7e5a0c1d-0000-4000-8000-00000000c001");
const QString PendingTerminal = QStringLiteral("7e5a0c1d-0000-4000-8000-00000000c002");

class StandinTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { standin = std::make_unique<CloudStandin>(); }
    static void TearDownTestSuite() { standin.reset(); }

    void SetUp() override
    {
        if (!standin->startError().isEmpty())
            GTEST_FAIL() << standin->startError().toStdString();
        standin->control("POST", "/reset");
        standin->control("DELETE", "/requests");
        routeThrough(standin->port());
        api.setUseHttps(false);
        api.setDomain(QStringLiteral("cloud.test"));
        api.setVersion(QStringLiteral("4.0.0"), QStringLiteral("400"));
        api.setApp(QStringLiteral("kt"), QStringLiteral("kitchen"));
        api.setScreenInfo(1280, 800, 160, 1);
    }
    void TearDown() override { stopRouting(); }

    // Waits up to ten seconds and hands the same future back, so that a call can be wrapped in
    // place. An exception inside the future is not looked at here; it comes out in the caller's
    // result(), waitForFinished() or failureOf().
    static APIFuture finished(const APIFuture& f)
    {
        EXPECT_TRUE(waitFinished(f, 10000));
        return f;
    }

    void signIn()
    {
        auto f = finished(api.requestToken(Domain, ActiveTerminal));
        // The future has ended by now; the call is there to throw the failure it may hold. An
        // ASSERT in this helper leaves the helper alone, and the test that called it goes on.
        ASSERT_NO_THROW(f.waitForFinished());
        ASSERT_TRUE(api.hasAccessToken());
    }

    static std::unique_ptr<CloudStandin> standin;
    VLAPI api;
};

std::unique_ptr<CloudStandin> StandinTest::standin;

} // namespace

TEST_F(StandinTest, SignInAndPullTheVenue)
{
    auto token = finished(api.requestToken(Domain, ActiveTerminal));
    const QJsonObject reply = token.result();
    EXPECT_FALSE(reply.value("access_token").toString().isEmpty());
    // The default of true makes a reply without the field fail as well.
    EXPECT_EQ(reply.value("is_outdated").toBool(true), false);
    // tokenExpiresAt() is a moment in epoch seconds and not a lifetime, so it is compared with the
    // present time.
    EXPECT_GT(api.tokenExpiresAt(), QDateTime::currentSecsSinceEpoch() + 3000);

    // Timestamp 0 with no table names asks for the whole venue.
    const QJsonObject all = finished(api.requestSyncDB(QJsonArray(), 0, {}, 10000)).result();
    EXPECT_GT(all.value("timestamp").toInteger(), 0);
    const QJsonObject tables = all.value("tables").toObject();
    EXPECT_TRUE(tables.contains("menu"));
    EXPECT_TRUE(tables.contains("user_general"));

    const QJsonObject some = finished(api.requestSyncDB(QJsonArray(), 0, {"menu", "hall"}, 10000)).result();
    // keys() returns the names sorted, so "hall" comes first although "menu" was asked for first.
    EXPECT_EQ(some.value("tables").toObject().keys(), (QStringList{"hall", "menu"}));

    // One past the timestamp of the full answer, so that no row is newer and no table comes back.
    const QJsonObject none =
        finished(api.requestSyncDB(QJsonArray(), all.value("timestamp").toInteger() + 1, {}, 10000)).result();
    EXPECT_TRUE(none.value("tables").toObject().isEmpty());

    const QJsonArray records = standin->controlObject("GET", "/requests").value("requests").toArray();
    // One token request and three syncs.
    ASSERT_EQ(records.size(), 4);
    for (const QJsonValue& record : records) {
        const QJsonObject r = record.toObject();
        EXPECT_EQ(r.value("violations").toArray(), QJsonArray()) << r.value("endpoint").toString().toStdString();
        EXPECT_EQ(r.value("subdomain").toString(), Domain);
    }
}

TEST_F(StandinTest, CloudErrorCodesReachTheCallerWithTheirTexts)
{
    // A terminal of the venue that belongs to another domain.
    standin->control("POST", "/terminals",
                     QJsonDocument(QJsonObject{{"uuid", "elsewhere-1"}, {"status", "active"}, {"domain", "other"}}));
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::function<APIFuture()> call;
        int code;
        QString message;
    };
    // 1003 and 1008 carry the same text, so the code alone tells a terminal of this domain from
    // one of another. The 1008 row needs the "elsewhere-1" terminal posted above.
    const QList<Case> cases{
        {"1001 no uuid", {}, [&] { return api.requestRegistration(Domain, QString()); }, 1001, "Требуется uuid"},
        {"1002 pending registration", {}, [&] { return api.requestRegistration(Domain, PendingTerminal); }, 1002,
         "Запрос на регистрацию уже отправлен"},
        {"1002 token while pending", {}, [&] { return api.requestToken(Domain, PendingTerminal); }, 1002,
         "Запрос на регистрацию уже отправлен"},
        {"1003 registered", {}, [&] { return api.requestRegistration(Domain, ActiveTerminal); }, 1003,
         "Терминал с таким uuid уже зарегистрирован в системе"},
        {"1004 no app", [&] { api.setApp("kt", ""); }, [&] { return api.requestToken(Domain, ActiveTerminal); }, 1004,
         "X-App требуется в заголовке"},
        {"1005 no version name", [&] { api.setVersion("", "400"); },
         [&] { return api.requestToken(Domain, ActiveTerminal); }, 1005, "X-Version-Name требуется в заголовке"},
        {"1006 no version code", [&] { api.setVersion("4.0.0", ""); },
         [&] { return api.requestToken(Domain, ActiveTerminal); }, 1006, "X-Version-Code требуется в заголовке"},
        {"1007 outdated",
         [&] { standin->control("POST", "/settings", QJsonDocument(QJsonObject{{"min_version_code", 500}})); },
         [&] { return api.requestToken(Domain, ActiveTerminal); }, 1007,
         "Версия программы устарела, обновите программу"},
        {"1008 registered elsewhere", {}, [&] { return api.requestRegistration(Domain, "elsewhere-1"); }, 1008,
         "Терминал с таким uuid уже зарегистрирован в системе"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from good settings. Without this the empty app name of the 1004 row
        // would still be in force in the 1005 row, and the minimum version of 500, which outdates
        // the client's 400, would spoil the 1008 row.
        api.setVersion("4.0.0", "400");
        api.setApp("kt", "kitchen");
        standin->control("POST", "/settings", QJsonDocument(QJsonObject{{"min_version_code", 0}}));
        if (c.setUp)
            c.setUp();
        auto f = finished(c.call());
        auto e = failureOf<VLAPIException>(f);
        // The lines below use the exception, so a missing one ends the whole test and not just
        // this case.
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code(), c.code);
        EXPECT_EQ(e->message(), c.message);
        EXPECT_FALSE(e->description().isEmpty());
    }
    // None of the refused token requests may leave a token behind.
    EXPECT_FALSE(api.hasAccessToken());
}

TEST_F(StandinTest, NewTerminalRegistersAndSignsInOnceApproved)
{
    const QString uuid = QStringLiteral("new-terminal-1");
    EXPECT_EQ(finished(api.requestRegistration(Domain, uuid)).result().value("status").toString(), "pending");
    // While the registration is pending the uuid is known but gives no token. Posting the same
    // uuid as active then plays the approval.
    auto unapproved = finished(api.requestToken(Domain, uuid));
    ASSERT_TRUE(failureOf<VLAPIException>(unapproved));
    standin->control("POST", "/terminals", QJsonDocument(QJsonObject{{"uuid", uuid}, {"status", "active"}}));
    auto approved = finished(api.requestToken(Domain, uuid));
    EXPECT_NO_THROW(approved.waitForFinished());
    EXPECT_TRUE(api.hasAccessToken());
}

TEST_F(StandinTest, ExpiredTokenIsRenewedWithTheRefreshToken)
{
    signIn();
    // Used as the failure text of the comparison below, to show what had been recorded before the
    // clock was moved.
    const QString first = standin->recordedEndpoints().join(',');
    api.setClock([] { return QDateTime::currentSecsSinceEpoch() + 3600; }); // the client sees its token expired
    SignalCounter errors(&api, &VLAPI::errorRequest);
    auto f = finished(api.requestSyncDB(QJsonArray(), 0, {"menu"}, 10000));
    EXPECT_TRUE(f.result().value("tables").toObject().contains("menu"));
    // The list begins with the sign-in, as the record was last emptied in SetUp().
    EXPECT_EQ(standin->recordedEndpoints(), (QStringList{"token", "refresh", "sync-db"})) << first.toStdString();
    // A renewal that succeeds stays silent: no error is signalled for it.
    EXPECT_EQ(errors.count(), 0);

    // A refresh token the cloud no longer honours: a new token by the
    // terminal's uuid, and the request goes out.
    standin->control("POST", "/expire-tokens", QJsonDocument(QJsonObject{{"refresh", true}}));
    standin->control("DELETE", "/requests");
    // Another hour on, past the life of the token that the first renewal brought.
    api.setClock([] { return QDateTime::currentSecsSinceEpoch() + 7200; });
    SignalCounter renewalFailed(&api, &VLAPI::renewalFailed);
    auto renewed = finished(api.requestSyncOff());
    EXPECT_NO_THROW(renewed.waitForFinished());
    // The refused refresh shows in the record, followed by the token request that replaced it and
    // the request that had been waiting.
    EXPECT_EQ(standin->recordedEndpoints(), (QStringList{"refresh", "token", "sync-off"}));
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(renewalFailed.count(), 0);
}

// A renewal that fails in any way heals: a refused, empty or damaged answer
// to the refresh is followed by a token request by the terminal's uuid, and
// the request that needed the token goes out; the tokens of a damaged answer
// are never taken. When the uuid is refused too, the request fails unsent,
// renewalFailed is told once, and nothing is tried again by itself.
TEST_F(StandinTest, AFailedRenewalAsksForANewTokenByUuidAndNeverLoops)
{
    struct Case
    {
        const char* name;
        QJsonArray faults;
        QStringList endpoints; // recorded from the renewal on
        // Whether the sync itself goes out. It does when either the refresh or the token request
        // brings a usable token.
        bool sent;
    };
    const QList<Case> cases = {
        {"refresh refused", {QJsonObject{{"endpoint", "refresh"}, {"kind", "status"}, {"status", 401}}},
         {"refresh", "token", "sync-db"}, true},
        {"refresh answered with an empty body",
         {QJsonObject{{"endpoint", "refresh"}, {"kind", "status"}, {"status", 200}, {"empty", true}}},
         {"refresh", "token", "sync-db"}, true},
        {"refresh answered without tokens", {QJsonObject{{"endpoint", "refresh"}, {"kind", "reply"}, {"json", QJsonObject{}}}},
         {"refresh", "token", "sync-db"}, true},
        {"refresh answered with a page that is not JSON",
         {QJsonObject{{"endpoint", "refresh"}, {"kind", "notjson"}, {"status", 200}}},
         {"refresh", "token", "sync-db"}, true},
        {"refresh and uuid refused",
         {QJsonObject{{"endpoint", "refresh"}, {"kind", "status"}, {"status", 401}},
          QJsonObject{{"endpoint", "token"}, {"kind", "status"}, {"status", 401}}},
         {"refresh", "token"}, false},
        {"refresh empty, then the cloud down for the uuid",
         {QJsonObject{{"endpoint", "refresh"}, {"kind", "status"}, {"status", 200}, {"empty", true}},
          QJsonObject{{"endpoint", "token"}, {"kind", "status"}, {"status", 503}}},
         {"refresh", "token"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The faults of the case before have to be gone before signIn(), and the empty clock takes
        // back the shifted one.
        standin->control("POST", "/reset");
        api.setClock({});
        signIn();
        // Set after signIn(), because two of the cases spoil the token endpoint too and the
        // sign-in would fail on them.
        standin->control("POST", "/faults", QJsonDocument(c.faults));
        // Drops the sign-in's token request, so that the record begins with the refresh as in the
        // expected lists.
        standin->control("DELETE", "/requests");
        api.setClock([] { return QDateTime::currentSecsSinceEpoch() + 3600; }); // the token has expired
        // The counters are made anew in each pass, so the counts below belong to one case.
        SignalCounter renewalFailed(&api, &VLAPI::renewalFailed);
        SignalCounter errors(&api, &VLAPI::errorRequest);

        auto f = finished(api.requestSyncDB(QJsonArray(), 0, {"hall"}, 10000));
        if (c.sent) {
            EXPECT_TRUE(f.result().value("tables").toObject().contains("hall"));
            EXPECT_EQ(renewalFailed.count(), 0);
        } else {
            // Both failing rows end in a NetworkException for the waiting request, whether the
            // uuid was refused with 401 or met a 503.
            EXPECT_TRUE(failureOf<NetworkException>(f));
            EXPECT_EQ(renewalFailed.count(), 1);
        }
        // The failing rows signal renewalFailed and not errorRequest, so one failure is not told
        // twice.
        EXPECT_EQ(errors.count(), 0);
        EXPECT_EQ(standin->recordedEndpoints(), c.endpoints);
        // A retry put in the event queue would go out here, and the second comparison would then
        // see a longer list.
        QCoreApplication::processEvents();
        EXPECT_EQ(standin->recordedEndpoints(), c.endpoints) << "nothing more goes out by itself";
        EXPECT_TRUE(api.hasAccessToken()) << "a failed renewal keeps the tokens it had";
    }
}

// A token answer without an access token (an empty body under a success
// status) fails the sign-in instead of leaving the terminal without a token.
TEST_F(StandinTest, ATokenAnswerWithoutTokenFailsTheSignIn)
{
    // The count of 1 spoils a single token answer, so that the signIn() at the end meets a sound
    // one and shows that the failure blocks nothing.
    standin->control("POST", "/faults",
                     QJsonDocument(QJsonObject{{"endpoint", "token"}, {"kind", "status"}, {"status", 200},
                                               {"empty", true}, {"count", 1}}));
    auto empty = finished(api.requestToken(Domain, ActiveTerminal));
    auto e = failureOf<NetworkException>(empty);
    ASSERT_TRUE(e);
    // The status is 200, so the failure has to come from the content of the answer and not from
    // the HTTP layer.
    EXPECT_EQ(e->error(), NetworkException::MalformedAnswer);
    EXPECT_FALSE(api.hasAccessToken());
    signIn();
}

TEST_F(StandinTest, ServerExpiredTokenIsAnAuthenticationFailureThatCounts)
{
    signIn();
    standin->control("POST", "/expire-tokens");
    SignalCounter errors(&api, &VLAPI::errorRequest);
    auto f = finished(api.requestSyncDB(QJsonArray(), 0, {}, 10000));
    auto e = failureOf<VLAPIException>(f);
    ASSERT_TRUE(e);
    // Both views of the same failure are kept: Qt's network error and the HTTP status it was made
    // from.
    EXPECT_EQ(e->error(), int(QNetworkReply::AuthenticationRequiredError));
    EXPECT_EQ(e->httpStatus(), 401);
    // Unlike a token that the client itself sees expired, this refusal is signalled as an error.
    EXPECT_EQ(errors.count(), 1);

    // The token the cloud refused is renewed before the next request.
    standin->control("DELETE", "/requests");
    auto next = finished(api.requestSyncDB(QJsonArray(), 0, {"hall"}, 10000));
    EXPECT_NO_THROW(next.waitForFinished());
    // The clock was not moved, so the refresh shows that the client remembered the 401 and did not
    // go by the expiry time alone.
    EXPECT_EQ(standin->recordedEndpoints(), (QStringList{"refresh", "sync-db"}));
}

TEST_F(StandinTest, ShortTokenLifetimeCostsOneRefreshPerRequestAtMost)
{
    // Has to be set before signIn(), so that the first token is short-lived too.
    standin->control("POST", "/settings", QJsonDocument(QJsonObject{{"access_expires_in", 1}}));
    signIn();
    qint64 now = QDateTime::currentSecsSinceEpoch() + 5;
    // Each reading moves the clock on by a second, so a token that lives one second is stale again
    // at a later check. A client that checked once more after its refresh would renew again and
    // again instead of sending.
    api.setClock([&now] { return now++; });
    for (int i = 0; i < 3; ++i) {
        auto f = finished(api.requestSyncDB(QJsonArray(), 0, {"hall"}, 10000));
        EXPECT_NO_THROW(f.waitForFinished());
    }
    // One sign-in and three pairs of refresh and sync, seven records in all.
    EXPECT_EQ(standin->recordedEndpoints(),
              (QStringList{"token", "refresh", "sync-db", "refresh", "sync-db", "refresh", "sync-db"}));
}

TEST_F(StandinTest, HousekeepingAndResourceRequestsPassTheCloudsChecks)
{
    signIn();
    QTemporaryDir dir;
    QFile db(dir.filePath("point.db"));
    ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    db.write("SQLite format 3");
    // Closing writes the buffered bytes to disk before requestUpload() opens the file by its name.
    db.close();

    const QJsonArray logs{QJsonObject{{"timestamp", 1}, {"level", 2}, {"message", "m"}, {"file", "f.cpp"},
                                      {"line", 3}, {"function", "fn"}}};
    // The count in the answer matches the single log entry sent.
    EXPECT_EQ(finished(api.requestSendLogs(logs)).result().value("count").toInt(), 1);
    EXPECT_EQ(finished(api.requestUpload("db", db.fileName())).result().value("filename").toString(), "point.db");
    EXPECT_TRUE(finished(api.requestSyncOff()).result().value("success").toBool());
    EXPECT_TRUE(finished(api.requestPing()).result().contains("ping"));

    // The order steps build on each other: created with number 7 for client "cl-1", patched to 8,
    // found through that client, then deleted. The 8 in the list proves that the patch reached the
    // stored order.
    const QJsonObject created =
        finished(api.requestCreate(QJsonObject{{"uuid", "ord-1"}, {"number", 7}, {"client_uuid", "cl-1"}}, "/orders"))
            .result();
    EXPECT_FALSE(created.isEmpty());
    EXPECT_NO_THROW(finished(api.requestPatch(QJsonObject{{"number", 8}}, "/orders/ord-1")).waitForFinished());
    const QJsonObject orders = finished(api.requestClientOrders(1, "cl-1")).result();
    ASSERT_EQ(orders.value("orders").toArray().size(), 1);
    EXPECT_EQ(orders.value("orders").toArray().first().toObject().value("number").toInt(), 8);
    EXPECT_EQ(orders.value("pagesCount").toInt(), 1);
    EXPECT_NO_THROW(finished(api.requestDelete("/orders/ord-1")).waitForFinished());
    EXPECT_NO_THROW(finished(api.requestCreate(QJsonObject{{"uuid", "w-1"}}, "/warehouse/writeoffs")).waitForFinished());

    const QJsonArray records = standin->controlObject("GET", "/requests").value("requests").toArray();
    for (const QJsonValue& record : records) {
        const QJsonObject r = record.toObject();
        EXPECT_EQ(r.value("violations").toArray(), QJsonArray()) << r.value("endpoint").toString().toStdString();
        EXPECT_LT(r.value("response").toObject().value("status").toInt(), 400)
            << r.value("endpoint").toString().toStdString();
    }
    EXPECT_EQ(standin->controlObject("GET", "/uploads").value("uploads").toArray().size(), 1);
}

TEST_F(StandinTest, DamagedSyncAnswersFailWithTheirOwnCodes)
{
    signIn();
    // Each fault has a count of 1 and is used up by the sync of its own case, so the rows do not
    // disturb each other.
    struct Case {
        const char* name;
        QJsonObject fault;
        int networkCode; // -1: VLAPIException
    } cases[] = {
        {"unknown encoding", {{"path", "/v2/sync-db"}, {"kind", "encoding"}, {"value", "br"}, {"count", 1}}, 5001},
        {"not gzip", {{"path", "/v2/sync-db"}, {"kind", "badgzip"}, {"count", 1}}, 5002},
        {"a page that is not JSON as the answer", {{"path", "/v2/sync-db"}, {"kind", "notjson"}, {"count", 1}}, 5002},
        {"server error", {{"path", "/v2/sync-db"}, {"kind", "status"}, {"status", 500}, {"code", 77}, {"count", 1}},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin->control("POST", "/faults", QJsonDocument(c.fault));
        SignalCounter errors(&api, &VLAPI::errorRequest);
        auto f = finished(api.requestSyncDB(QJsonArray(), 0, {}, 10000));
        auto e = failureOf<NetworkException>(f);
        // This holds for the -1 row too, so a VLAPIException must also be found when a
        // NetworkException is asked for.
        ASSERT_TRUE(e);
        if (c.networkCode == -1) {
            auto v = failureOf<VLAPIException>(f);
            ASSERT_TRUE(v);
            // The 77 set in the fault has to come through to the caller as the cloud's own code,
            // apart from the HTTP status of 500.
            EXPECT_EQ(v->code(), 77);
        } else {
            EXPECT_EQ(e->error(), c.networkCode);
        }
        EXPECT_EQ(errors.count(), 1);
    }
}

// A failed sync is told by the network's own error, as every other request
// of that moment tells it (the log upload): a cloud that refuses connections,
// a closed port, a failure answered with a proxy's page or with no body. Only
// a body meant to be the answer reads as an answer that could not be read.
TEST_F(StandinTest, AFailedSyncIsToldByTheNetworksErrorUnlessItsAnswerIsUnreadable)
{
    // The cloud at its own loopback address, no proxy between.
    sharedNetworkAccessManager()->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    // With no proxy between, the client itself meets the refused connection; behind one, Qt would
    // report a proxy error or the proxy's own answer.
    api.setDomain(standin->host());
    // The client puts the venue name before the domain, so "127" in front of "0.0.1" and a port
    // gives the loopback address.
    ASSERT_NO_THROW(finished(api.requestToken(QStringLiteral("127"), ActiveTerminal)).waitForFinished());
    RefusedPort closed;
    ASSERT_NE(closed.port(), 0);
    const QString refused = QStringLiteral("Cервер отказал в подключении");
    const QJsonObject syncFault{{"path", "/v2/sync-db"}, {"count", 1}};
    // Adds the sync path and a count of 1 to a fault and returns a function that posts it. The
    // fault is captured by value, because the parameter is gone by the time the loop calls setUp.
    const auto withFault = [&](QJsonObject fault) {
        for (auto it = syncFault.begin(); it != syncFault.end(); ++it)
            fault.insert(it.key(), it.value());
        return [this, fault] { standin->control("POST", "/faults", QJsonDocument(fault)); };
    };
    // The same unreadable page gives two results: under status 502 the server's failure is told,
    // while without a status in the fault the answer counts as malformed. An httpStatus of 0 marks
    // the rows whose failure is no VLAPIException.
    const struct
    {
        const char* name;
        std::function<void()> setUp;
        std::function<void()> tearDown;
        int error;
        int httpStatus;
        QString message;
        bool logsToo; // the log upload of the same moment fails alike
    } cases[] = {
        {"the cloud refuses connections", [&] { ASSERT_TRUE(standin->refuse()); }, [&] { standin->resume(); },
         QNetworkReply::ConnectionRefusedError, 0, refused, true},
        {"nothing listens at the cloud's port", [&] { api.setDomain(QStringLiteral("0.0.1:%1").arg(closed.port())); },
         [&] { api.setDomain(standin->host()); }, QNetworkReply::ConnectionRefusedError, 0, refused, true},
        {"a proxy's page for a failure", withFault({{"kind", "notjson"}, {"status", 502}}), {},
         QNetworkReply::UnknownServerError, 502, QStringLiteral("Неизвестная ошибка сервера"), false},
        {"a failure without a body", withFault({{"kind", "status"}, {"status", 503}, {"empty", true}}), {},
         QNetworkReply::ServiceUnavailableError, 503,
         QStringLiteral("В данный момент сервер не может обработать запрос."), false},
        {"an answer that is not JSON", withFault({{"kind", "notjson"}}), {}, NetworkException::MalformedAnswer, 0,
         QStringLiteral("Неудалось разобрать ответ от сервера"), false},
    };
    const QJsonArray logs{QJsonObject{{"timestamp", 1}, {"level", 2}, {"message", "m"}, {"file", "f.cpp"},
                                      {"line", 3}, {"function", "fn"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Called without a check, so each row needs a setUp; tearDown may be empty.
        c.setUp();
        QStringList told;
        const QMetaObject::Connection connection =
            QObject::connect(&api, &VLAPI::errorRequest, [&told](const QString& text) { told << text; });
        auto sync = finished(api.requestSyncDB(QJsonArray(), 0, {}, 10000));
        // Cut before the log upload below, whose error would otherwise join the list. The slot
        // also refers to a local of this pass and must not outlive it.
        QObject::disconnect(connection);
        const auto failure = failureOf<NetworkException>(sync);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->error(), c.error);
        EXPECT_EQ(failure->message().toStdString(), c.message.toStdString());
        const auto answer = failureOf<VLAPIException>(sync);
        // A failure without an answer from the cloud has no HTTP status and is compared as 0.
        EXPECT_EQ(answer ? answer->httpStatus() : 0, c.httpStatus);
        // Comparing the whole list checks the text and also that it was signalled exactly once.
        EXPECT_EQ(told, QStringList{c.message}) << "what the popup is told";
        if (c.logsToo) {
            // Runs while the connection is still refused, so it has to come before tearDown brings
            // the cloud back.
            const auto upload = failureOf<NetworkException>(finished(api.requestSendLogs(logs)));
            ASSERT_TRUE(upload);
            EXPECT_EQ(upload->message(), failure->message());
        }
        if (c.tearDown)
            c.tearDown();
    }
}

TEST_F(StandinTest, SlowCloudTimesOut)
{
    signIn();
    // The answer is held for 2000 ms while the sync below allows 80 ms, so the timeout wins by a
    // wide margin.
    standin->control("POST", "/faults",
                     QJsonDocument(QJsonObject{{"path", "/v2/sync-db"}, {"kind", "delay"}, {"ms", 2000}, {"count", 1}}));
    auto f = finished(api.requestSyncDB(QJsonArray(), 0, {}, 80));
    auto e = failureOf<NetworkException>(f);
    ASSERT_TRUE(e);
    // A timeout has its own error code, so callers can tell it from a refused connection or a
    // cancelled request.
    EXPECT_EQ(e->error(), int(QNetworkReply::TimeoutError));
    standin->control("DELETE", "/faults"); // wakes the delayed answer
}
