// The HTTP post of the register drivers against servers on 127.0.0.1: a
// finished reply whatever its status, the time-out as a failure, TLS errors
// kept unless the caller explicitly ignores them, whether a failed post ever
// left; and the money functions.

#include "devices/shared/asynchttpreply.h"
#include "devices/shared/money.h"
#include "devices/shared/networkexception.h"
#include "devices/shared/threadstorage.h"

#include "eventloop.h"
#include "qtprinters.h"
#include "refusedport.h"
#include "silenthost.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QLocale>
#include <QNetworkReply>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

using KktPrintingShared::AsyncHttpReply;

namespace {

// Answers every request with the status line given, or never when it is
// empty; with `together` above 1, only once that many requests have come.
class TinyHttpServer
{
public:
    // A null `server` makes the object listen on its own plain `m_plain`; otherwise it drives the
    // caller's server, which is how the certificate test puts the same answers behind TLS.
    explicit TinyHttpServer(QByteArray statusLine, QTcpServer* server = nullptr, int together = 1)
        : m_server(server ? server : &m_plain), m_statusLine(std::move(statusLine)), m_together(together)
    {
        // This signal comes when a connection is in the pending queue. For a QSslServer that is
        // after the TLS handshake, so a handshake the client refuses never reaches the request
        // code.
        QObject::connect(m_server, &QTcpServer::pendingConnectionAvailable, m_server, [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in several pieces, so the bytes are gathered per socket
                    // until the blank line that ends the headers has come. The body is not waited
                    // for.
                    QByteArray& request = m_requests[socket];
                    request += socket->readAll();
                    // A socket already held is skipped: its body may bring a second readyRead, and
                    // counting it twice would let fewer than `m_together` clients release the
                    // answers.
                    if (m_statusLine.isEmpty() || m_held.contains(socket) || !request.contains("\r\n\r\n"))
                        return;
                    m_held.append(socket);
                    // With the default of 1 the first request passes straight through (1 < 1 is
                    // false); with 4 the first three return here and the fourth answers them all.
                    if (m_held.size() < m_together)
                        return;
                    // The held list is emptied before anything is written, so the loop walks its
                    // own copy and the next group is counted from zero.
                    for (QTcpSocket* held : std::exchange(m_held, {})) {
                        held->write(m_statusLine + "\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                        // disconnectFromHost closes only after the pending bytes are written, so
                        // the answer is not cut off.
                        held->disconnectFromHost();
                    }
                });
            }
        });
        // Port 0 lets the system choose a free port, so tests cannot collide on a fixed one; url()
        // reads the chosen port back.
        m_server->listen(QHostAddress::LocalHost, 0);
    }

    QUrl url(const QString& scheme = QStringLiteral("http")) const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2/fr/api/v2/Status").arg(scheme).arg(m_server->serverPort()));
    }

private:
    QTcpServer m_plain;
    QTcpServer* m_server;
    QByteArray m_statusLine;
    int m_together;
    QHash<QTcpSocket*, QByteArray> m_requests;
    QList<QTcpSocket*> m_held;
};

// Answers every request with the head given and then `bodySize` bytes of
// body; the connection is closed after them unless `hold` keeps it open.
class BodyHttpServer
{
public:
    // The handlers copy `head`, `bodySize` and `hold`, because they run long after the
    // constructor's parameters are gone; only the members are reached through `this`.
    BodyHttpServer(QByteArray head, qint64 bodySize, bool hold)
    {
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [=, this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [=, this] {
                    QByteArray& request = m_requests[socket];
                    request += socket->readAll();
                    // One answer per connection: a request body that arrives after its headers
                    // must not cause a second reply, which would spoil the byte counts under test.
                    if (!request.contains("\r\n\r\n") || m_answered.contains(socket))
                        return;
                    m_answered.append(socket);
                    // `head` comes without its closing blank line, which is added here. The body
                    // size is independent of any Content-Length in `head`, so a case can state one
                    // size and send another.
                    socket->write(head + "\r\n\r\n" + QByteArray(bodySize, 'x'));
                    if (!hold)
                        socket->disconnectFromHost();
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/fr/api/v2/Status").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_requests;
    QList<QTcpSocket*> m_answered;
};

// Waits for the post and gives its reply, which the test must release with deleteLater. A post
// that ended in an exception throws it again from result().
QNetworkReply* replyOf(const QFuture<QNetworkReply*>& future)
{
    EXPECT_TRUE(waitFor(future));
    return future.result();
}

} // namespace

TEST(DeviceHttpPost, ServerErrorIsAFinishedReply)
{
    // The status 500 must come back as a reply whose attribute can be read, not as a thrown
    // NetworkException; result() would throw inside replyOf otherwise.
    TinyHttpServer server("HTTP/1.1 500 Internal Server Error");
    QNetworkReply* reply = replyOf(AsyncHttpReply::post(QNetworkRequest(server.url()), "{}", false, 20000));
    ASSERT_NE(reply, nullptr);
    EXPECT_TRUE(reply->isFinished());
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 500);
    reply->deleteLater();
}

TEST(DeviceHttpPost, ServerThatNeverAnswersTimesOut)
{
    // The empty status line makes the server take the connection and the request but never write,
    // so only the post's own limit can end the wait.
    TinyHttpServer silent("");
    // A limit of 0 is expected to time out just as 150 ms does; it does not mean waiting without
    // end.
    for (int timeoutMs : {0, 150}) {
        const QFuture<QNetworkReply*> future = AsyncHttpReply::post(QNetworkRequest(silent.url()), "{}", false, timeoutMs);
        ASSERT_TRUE(waitFor(future));
        try {
            // result() throws the stored failure again on this thread. Reaching the next line
            // means the post succeeded, which fails the test.
            future.result();
            FAIL() << "no time-out";
        } catch (const KktPrintingShared::NetworkException& e) {
            EXPECT_EQ(e.error(), int(QNetworkReply::TimeoutError));
            EXPECT_EQ(e.flag(), 1);
            EXPECT_TRUE(e.body().isEmpty());
            EXPECT_EQ(e.message(), QStringLiteral("Время ожидания подключения к серверу истекло"));
        }
    }
}

// A post that failed tells whether the network layer ever took its request:
// not where no connection was made (refused, or never taken by the host, the
// post given up), taken where the host read it all before the post was given
// up.
TEST(DeviceHttpPost, AFailedPostTellsWhetherItsRequestLeft)
{
    const QByteArray body = R"({"Password":1,"RequestId":"r-1"})";
    // Reads the "never left" mark from either outcome: a property on the reply when one is handed
    // over, or unsent() on the exception. `error` is filled in both cases, so the caller can check
    // why the post ended.
    const auto unsentOf = [](const QFuture<QNetworkReply*>& future, int* error) {
        EXPECT_TRUE(waitFor(future, 30000));
        try {
            QNetworkReply* reply = future.result();
            *error = int(reply->error());
            const bool unsent = reply->property(AsyncHttpReply::UnsentProperty).toBool();
            reply->deleteLater();
            return unsent;
        } catch (const KktPrintingShared::NetworkException& failure) {
            *error = failure.error();
            return failure.unsent();
        }
    };
    const RefusedPort refused;
    SilentHost neverTaken(SilentHost::NeverAccepts);
    // The refused post has 20 seconds but should end at once with its own error, while the untaken
    // one gets 300 ms because nothing but the limit ends it. The expected error tells the two
    // endings apart.
    const struct
    {
        const char* name;
        quint16 port;
        int timeoutMs;
        QNetworkReply::NetworkError error;
    } unsent[] = {{"refused", refused.port(), 20000, QNetworkReply::ConnectionRefusedError},
                  {"never taken by the host", neverTaken.port(), 300, QNetworkReply::TimeoutError}};
    for (const auto& c : unsent) {
        SCOPED_TRACE(c.name);
        // Port 0 in the URL would make the case test something other than the host it names.
        ASSERT_NE(c.port, 0);
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/fr/api/v2/Complex").arg(c.port));
        int error = 0;
        EXPECT_TRUE(unsentOf(AsyncHttpReply::post(QNetworkRequest(url), body, false, c.timeoutMs), &error));
        EXPECT_EQ(error, int(c.error));
    }
    {
        SCOPED_TRACE("read by the host, never answered");
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        // The abort handle is shared by the test and the post, so the server's handler can cancel
        // a post that is already under way.
        auto abort = std::make_shared<KktPrintingShared::RequestAbort>();
        QByteArray received;
        QList<QTcpSocket*> taken;
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                taken << socket;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                    // The request's body is its last part, so once the gathered bytes end with it,
                    // the headers and the whole body have been read.
                    received += socket->readAll();
                    // The whole request is here: the post is given up.
                    if (received.endsWith(body))
                        abort->abort();
                });
            }
        });
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/fr/api/v2/Complex").arg(server.serverPort()));
        int error = 0;
        // The 60 second limit is longer than the 30 seconds unsentOf waits, so a time-out cannot
        // stand in for the abort; the expected error is the cancellation.
        EXPECT_FALSE(unsentOf(AsyncHttpReply::post(QNetworkRequest(url), body, false, 60000, abort), &error));
        EXPECT_EQ(error, int(QNetworkReply::OperationCanceledError));
        EXPECT_TRUE(received.endsWith(body));
    }
}

// What a device sends is bounded before it is kept: a reply that states or
// brings more than the limit fails at once as a protocol failure, whether it
// closes after it or keeps the connection open; one within the limit is read.
TEST(DeviceHttpPost, RepliesBeyondTheLimitFailAtOnce)
{
    constexpr qint64 limit = AsyncHttpReply::MaxReplySize;
    struct Case
    {
        const char* name;
        QByteArray head;
        // The bytes really sent, which may be far fewer than the length stated in `head`.
        qint64 bodySize;
        bool hold;
        bool read; // the reply is handed over, with all of its body
    };
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: application/json";
    // The bound is inclusive: exactly `limit` bytes are read. The other cases separate the two
    // ways to notice an excess. With no length stated only counting the bytes can do it; with
    // 10000000000 stated and 65536 sent on an open connection, only the header can.
    const Case cases[] = {
        {"at the limit", ok + "\r\nContent-Length: " + QByteArray::number(limit) + "\r\nConnection: close", limit,
         false, true},
        {"stated and sent past it", ok + "\r\nContent-Length: " + QByteArray::number(2 * limit), 2 * limit, false,
         false},
        {"sent past it until closed, no length", ok + "\r\nConnection: close", 2 * limit, false, false},
        {"sent past it, the connection held", ok + "\r\nConnection: close", 2 * limit, true, false},
        {"a length of gigabytes stated, a little sent", ok + "\r\nContent-Length: 10000000000", 64 * 1024, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BodyHttpServer server(c.head, c.bodySize, c.hold);
        const QFuture<QNetworkReply*> future = AsyncHttpReply::post(QNetworkRequest(server.url()), "{}", false, 20000);
        // The wait is longer than the post's own 20 seconds, so a reply that is not cut short ends
        // as TimeoutError and fails the ProtocolFailure check below instead of hanging the test.
        ASSERT_TRUE(waitFor(future, 60000));
        try {
            QNetworkReply* reply = future.result();
            EXPECT_TRUE(c.read) << "a reply of " << reply->bytesAvailable() << " bytes was handed over";
            EXPECT_EQ(reply->error(), QNetworkReply::NoError);
            // The whole body must be there, so a reply cut down to the limit would not pass for a
            // complete one.
            EXPECT_EQ(reply->readAll().size(), c.bodySize);
            reply->deleteLater();
        } catch (const KktPrintingShared::NetworkException& e) {
            EXPECT_FALSE(c.read) << e.message().toStdString();
            EXPECT_EQ(e.error(), int(QNetworkReply::ProtocolFailure));
            EXPECT_EQ(e.message(), QStringLiteral("Ошибка протокола"));
        }
    }
}

TEST(DeviceHttpPost, CertificateErrorsAreKeptUnlessExplicitlyIgnored)
{
    if (!QSslSocket::supportsSsl() || QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        GTEST_SKIP() << "no TLS here";
    QTemporaryDir dir;
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=register.test"), QStringLiteral("-keyout"), dir.filePath(QStringLiteral("key.pem")),
                   QStringLiteral("-out"), dir.filePath(QStringLiteral("cert.pem"))});
    // NotRunning is also the state after a failed start or run; opening the two files below is
    // what shows that openssl produced them.
    ASSERT_TRUE(waitUntil([&] { return openssl.state() == QProcess::NotRunning; }));
    QFile certFile(dir.filePath(QStringLiteral("cert.pem")));
    QFile keyFile(dir.filePath(QStringLiteral("key.pem")));
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));

    QSslServer tls;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(certFile.readAll()));
    configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    tls.setSslConfiguration(configuration);
    TinyHttpServer server("HTTP/1.1 200 OK", &tls);

    // A refused certificate is a reply carrying the handshake error, not an exception, so replyOf
    // returns it.
    QNetworkReply* refused = replyOf(AsyncHttpReply::post(QNetworkRequest(server.url(QStringLiteral("https"))), "{}",
                                                          false, 20000));
    EXPECT_EQ(refused->error(), QNetworkReply::SslHandshakeFailedError);
    refused->deleteLater();

    // Server and certificate are the same as above and only the flag differs, so the flag alone
    // turns the refusal into a 200.
    QNetworkReply* accepted = replyOf(AsyncHttpReply::post(QNetworkRequest(server.url(QStringLiteral("https"))), "{}",
                                                           true, 20000));
    EXPECT_EQ(accepted->error(), QNetworkReply::NoError);
    EXPECT_EQ(accepted->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    accepted->deleteLater();
}

TEST(DeviceHttpPost, EachThreadHasItsOwnManager)
{
    // Asks twice within one call, so the pair shows whether a second request on the same thread
    // gets the same manager.
    const auto managersOfThisThread = [] {
        KktPrintingShared::ThreadStorage* storage = KktPrintingShared::ThreadStorage::instance();
        return std::pair<void*, void*>(storage->networkManager(), storage->networkManager());
    };
    const auto [first, again] = QtConcurrent::run(managersOfThisThread).result();
    EXPECT_EQ(first, again) << "posts on one thread share its manager";
    // A pool of its own has threads of its own; a second run on the global pool could land on the
    // thread used before and prove nothing.
    QThreadPool other;
    EXPECT_NE(QtConcurrent::run(&other, managersOfThisThread).result().first, first);
}

// Requests wait on the network, not on each other: a server that answers
// only once it holds all of them answers every one, each posted on a thread
// of its own with that thread's event loop and network manager.
TEST(DeviceHttpPost, RequestsInFlightTogetherAreAllAnswered)
{
    constexpr int together = 4;
    // If the posts waited for each other, the server would hold the first request and never reach
    // four, and the posts would end in time-outs instead of status 200.
    TinyHttpServer server("HTTP/1.1 200 OK", nullptr, together);
    QList<QFuture<QNetworkReply*>> posted;
    for (int i = 0; i < together; ++i)
        posted.append(AsyncHttpReply::post(QNetworkRequest(server.url()), "{}", false, 20000));
    for (const QFuture<QNetworkReply*>& future : posted) {
        QNetworkReply* reply = replyOf(future);
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();
    }
}

TEST(MoneyFunctions, CentsAndRounding)
{
    EXPECT_EQ(KktPrintingShared::centsToMoney(12345), 123.45);
    EXPECT_EQ(KktPrintingShared::centsToMoney(-5), -0.05);
    EXPECT_EQ(KktPrintingShared::centsToMoney(13107200), 131072.0);
    // At 131072 (2^17) neighbouring float values lie 1/64 = 0.015625 apart, so single precision
    // would turn this sum into 131072.015625.
    EXPECT_EQ(KktPrintingShared::centsToMoney(13107201), 131072.01) << "no single-precision step past 131072";
    // The largest 32-bit amount; the shortest text that reads back to the same double has exactly
    // two decimals, so no error has crept in.
    EXPECT_EQ(QString::number(KktPrintingShared::centsToMoney(2147483647), 'g', QLocale::FloatingPointShortest), QStringLiteral("21474836.47"));
    // 0.125 is exact in binary and so a true half. Halves go away from zero on both sides, where
    // rounding to even would give 0.12.
    EXPECT_EQ(KktPrintingShared::roundMoney(0.125), 0.13);
    EXPECT_EQ(KktPrintingShared::roundMoney(-0.125), -0.13);
    // The double nearest to 1.005 lies slightly below it, so this is no half and rounds down to
    // 1.0.
    EXPECT_EQ(KktPrintingShared::roundMoney(1.005), 1.0);
}
