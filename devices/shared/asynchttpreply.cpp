#include "devices/shared/asynchttpreply.h"

#include "devices/shared/callthreads.h"
#include "devices/shared/failedfuture.h"
#include "devices/shared/networkexception.h"
#include "devices/shared/threadstorage.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QTimer>

#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

namespace KktPrintingShared {

namespace {

// The requests wait on the network (up to their time-outs), not on the
// processor: they run on threads of their own, up to 16 at once whatever the
// number of processors (a register sends its requests one at a time, and a
// venue has a few registers). A thread once made stays, and with it its
// network manager and the connections that keeps, as the program's pool
// keeps its threads. A request for which no thread can be made (the process
// at its thread limit) fails at once.
//
// The application's end waits for the requests in hand while the application
// object still works (one of its clean-up routines ends them): a request left
// running after it would spin in an event loop that can no longer work, while
// the program's globals go. A request posted after that fails as one without
// a thread.
std::mutex g_requestLock;
CallThreads* g_requestThreads = nullptr;
bool g_requestsEnded = false;

void endRequests()
{
    CallThreads* threads = nullptr;
    {
        const std::lock_guard lock(g_requestLock);
        threads = std::exchange(g_requestThreads, nullptr);
        g_requestsEnded = true;
    }
    delete threads; // runs the requests in hand and waits for their threads
}

// No future when no thread could take the request or the application has
// ended.
template <typename Call>
std::optional<QFuture<QNetworkReply*>> runRequest(Call call)
{
    const std::lock_guard lock(g_requestLock);
    if (!g_requestThreads && !g_requestsEnded) {
        g_requestThreads = new CallThreads(16, CallThreads::NeverExpires);
        if (QCoreApplication::instance())
            qAddPostRoutine(endRequests);
    }
    if (!g_requestThreads)
        return std::nullopt;
    return g_requestThreads->tryRun(std::move(call));
}

// A request body that can be read once, from its start to its end: it
// cannot go back to its start, so the network layer cannot send it again.
// Once sealed (the post over) it gives nothing more, so that what it gave
// then is all the network layer ever had of it.
class OnceReadBody : public QIODevice
{
public:
    explicit OnceReadBody(const QByteArray& data) : m_data(data) {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return (m_sealed ? 0 : m_data.size() - m_read) + QIODevice::bytesAvailable();
    }
    bool atEnd() const override { return bytesAvailable() == 0; }
    // Gives nothing more; whether the network layer had all of it.
    bool seal()
    {
        m_sealed = true;
        return m_read >= m_data.size();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // All read, or sealed: a stream that has ended.
        if (m_sealed || m_read >= m_data.size())
            return -1;
        const qint64 count = qMin(maxSize, m_data.size() - m_read);
        memcpy(data, m_data.constData() + m_read, size_t(count));
        m_read += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray m_data;
    qint64 m_read = 0;
    bool m_sealed = false;
};

} // namespace

void RequestAbort::abort()
{
    const std::lock_guard lock(m_lock);
    m_aborted = true;
    for (QEventLoop* wait : std::as_const(m_waits))
        QMetaObject::invokeMethod(wait, &QEventLoop::quit, Qt::QueuedConnection);
}

bool RequestAbort::isAborted() const
{
    const std::lock_guard lock(m_lock);
    return m_aborted;
}

bool RequestAbort::attach(QEventLoop* wait)
{
    const std::lock_guard lock(m_lock);
    if (m_aborted)
        return false;
    m_waits.append(wait);
    return true;
}

void RequestAbort::detach(QEventLoop* wait)
{
    const std::lock_guard lock(m_lock);
    m_waits.removeOne(wait);
}

QFuture<QNetworkReply*> AsyncHttpReply::post(QNetworkRequest request, QByteArray body, bool ignoreSslErrors,
                                             int timeoutMs, std::shared_ptr<RequestAbort> abort)
{
    const std::optional<QFuture<QNetworkReply*>> sent = runRequest([request, body, ignoreSslErrors, timeoutMs, abort]() {
        QEventLoop loop;
        if (abort && !abort->attach(&loop))
            throw NetworkException(QNetworkReply::OperationCanceledError, 1, QJsonObject());
        // Whatever way the wait ends, the abort no longer reaches it.
        struct Detach
        {
            RequestAbort* abort;
            QEventLoop* wait;
            ~Detach()
            {
                if (abort)
                    abort->detach(wait);
            }
        } const detach{abort.get(), &loop};
        QNetworkAccessManager* manager = ThreadStorage::instance()->networkManager();
        // The body goes as a stream that cannot be read twice: the network
        // layer would otherwise send the request again by itself when the
        // connection closes before the reply (a register would then do it
        // twice); such a request fails instead, as one in doubt.
        auto* once = new OnceReadBody(body);
        once->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        QNetworkRequest sent = request;
        sent.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        sent.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        // Each post has a connection of its own, closed once its reply is
        // read: bytes a device sent after that reply (the reply once more, the
        // rest of one that broke off) must never be read as the reply to the
        // next post, which would then take another request's answer for its
        // own. The device's replies carry nothing that names their request.
        sent.setRawHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("close"));
        // Whatever the reply, no connection of this thread outlives it.
        const auto dropConnections = qScopeGuard([manager] { manager->clearConnectionCache(); });
        QNetworkReply* reply = manager->post(sent, once);
        once->setParent(reply);
        if (ignoreSslErrors)
            reply->ignoreSslErrors();
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A reply is bounded before it is kept: one that states or brings
        // more than the limit ends the request at once, so that a device that
        // streams cannot fill memory until the time-out.
        bool tooLong = false;
        const auto bound = [&] {
            if (reply->bytesAvailable() > MaxReplySize
                || reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > MaxReplySize) {
                tooLong = true;
                loop.quit();
            }
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, bound);
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, bound);
        timer.start(qMax(0, timeoutMs));
        if (!reply->isFinished())
            loop.exec();
        bound(); // also a reply that came whole at once
        // The body is read on this thread, for the network layer's own: from
        // here on it gives nothing, so a body not taken whole now never is.
        const bool whole = once->seal();
        if (tooLong || !reply->isFinished()) {
            QObject::disconnect(reply, nullptr, &loop, nullptr);
            reply->abort();
            reply->deleteLater();
            const bool aborted = !tooLong && timer.isActive() && abort && abort->isAborted();
            // Given up: the manager's connection to the device, still being
            // made or kept for the next request, goes with it.
            if (aborted)
                manager->clearConnectionCache();
            NetworkException failure(tooLong  ? QNetworkReply::ProtocolFailure
                                     : aborted ? QNetworkReply::OperationCanceledError
                                               : QNetworkReply::TimeoutError,
                                     1, QJsonObject());
            failure.setUnsent(!whole);
            throw failure;
        }
        if (reply->error() != QNetworkReply::NoError)
            reply->setProperty(UnsentProperty, !whole);
        return reply;
    });
    // Refused (no thread, or the application has ended), it was never sent.
    if (!sent)
        return failedFuture<QNetworkReply*>(NetworkException(QNetworkReply::OperationCanceledError, 1, QJsonObject()));
    return *sent;
}

} // namespace KktPrintingShared
