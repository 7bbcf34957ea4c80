/*
 * Runs the HTTP request helper against a loopback server that acts as its proxy, and checks what
 * its futures end with. A reply with any of the tested HTTP statuses is a result, while a time-out
 * is a NetworkException, and whichever of answer and time-out comes first decides the future for
 * good. Each test sets the server's handler before it sends, then waits for the future and
 * inspects it.
 */
#include "api/asynchttprequest.h"

#include "apitestutil.h"
#include "exceptions/networkexception.h"
#include "fakehttpserver.h"

#include <gtest/gtest.h>

#include <QNetworkReply>

using namespace apitest;

namespace {

class AsyncHttpRequestTest : public ::testing::Test
{
protected:
    void SetUp() override { routeThrough(server.port()); }
    void TearDown() override { stopRouting(); }

    QNetworkRequest request(const QString& path) const
    {
        // The host name is never resolved: the proxy set in SetUp() receives the request for it.
        QNetworkRequest request(QUrl(QStringLiteral("http://acme.cloud.test") + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
        return request;
    }

    // GoogleTest builds a new fixture for each test, so the server and its record are new too, and
    // its port is known before SetUp() needs it.
    FakeHttpServer server;
};

} // namespace

TEST_F(AsyncHttpRequestTest, HttpErrorStatusIsAReplyNotAFailure)
{
    const struct {
        int status;
        QNetworkReply::NetworkError error;
    } cases[] = {
        {200, QNetworkReply::NoError},
        {404, QNetworkReply::ContentNotFoundError},
        {500, QNetworkReply::InternalServerError},
    };
    for (const auto& c : cases) {
        // The handler refers to the current case; the wait below keeps the exchange within this
        // round of the loop.
        server.setHandler([&](const FakeHttpServer::Request&) { return FakeHttpServer::json(c.status, "{}"); });
        auto f = AsyncHttpRequest::post(request("/x"), "body", 5000);
        ASSERT_TRUE(waitFinished(f));
        QNetworkReply* reply = f.result();
        EXPECT_EQ(reply->error(), c.error) << c.status;
        reply->deleteLater();
    }
}

TEST_F(AsyncHttpRequestTest, VerbsReachTheServer)
{
    server.setHandler([](const FakeHttpServer::Request&) { return FakeHttpServer::json(200, "{}"); });
    // All four requests are under way together, so their order of arrival is open and the record
    // is sorted before the comparison.
    QList<QFuture<QNetworkReply*>> futures{
        AsyncHttpRequest::get(request("/g")),
        AsyncHttpRequest::post(request("/p"), "P", 5000),
        AsyncHttpRequest::patch(request("/pa"), "PA", 5000),
        AsyncHttpRequest::deleteResource(request("/d"), 5000),
    };
    for (auto& f : futures) {
        ASSERT_TRUE(waitFinished(f));
        f.result()->deleteLater();
    }
    QStringList seen;
    for (const auto& r : server.requests())
        seen << QString::fromLatin1(r.method + " " + r.url.path().toLatin1() + " " + r.body);
    seen.sort();
    // GET and DELETE carry no body, which leaves the trailing space after their paths.
    EXPECT_EQ(seen, (QStringList{"DELETE /d ", "GET /g ", "PATCH /pa PA", "POST /p P"}));
}

TEST_F(AsyncHttpRequestTest, LateAnswerAfterTheTimeOutChangesNothing)
{
    server.setHandler([](const FakeHttpServer::Request&) {
        FakeHttpServer::Response r = FakeHttpServer::json(200, "{}");
        // The answer is due at 90 ms and the time-out at 30 ms, so the time-out comes first.
        r.delayMs = 90;
        return r;
    });
    auto f = AsyncHttpRequest::post(request("/slow"), {}, 30);
    ASSERT_TRUE(waitFinished(f));
    auto e = failureOf<NetworkException>(f);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->error(), int(QNetworkReply::TimeoutError));
    EXPECT_EQ(e->subCode(), 1);
    EXPECT_EQ(f.resultCount(), 0);
    // Let the late answer arrive: the future keeps its failure.
    waitUntil([] { return false; }, 150);
    // The 150 ms wait started after the time-out and so runs past the answer's 90 ms; a result
    // count of 1 would mean that the late reply got in.
    EXPECT_EQ(f.resultCount(), 0);
    EXPECT_TRUE(failureOf<NetworkException>(f));
}

TEST_F(AsyncHttpRequestTest, AnswerBeforeTheTimeOutWins)
{
    server.setHandler([](const FakeHttpServer::Request&) { return FakeHttpServer::json(200, "{}"); });
    // The time-out is far off: the answer comes first however loaded the
    // machine is.
    auto f = AsyncHttpRequest::post(request("/fast"), {}, 30000);
    ASSERT_TRUE(waitFinished(f));
    QNetworkReply* reply = f.result();
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    // The time-out's timer goes with the reply and never touches the future.
    delete reply;
    waitUntil([] { return false; }, 50);
    // The count is still 1 although the reply is deleted: the future keeps the pointer, which must
    // not be used any more.
    EXPECT_EQ(f.resultCount(), 1);
    EXPECT_FALSE(failureOf<NetworkException>(f));
}
