#include "devices/shared/asynchttpreply.h"

#include "devices/shared/callthreads.h"
#include "devices/shared/failedfuture.h"
#include "devices/shared/networkexception.h"
#include "devices/shared/threadstorage.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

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

} // namespace

QFuture<QNetworkReply*> AsyncHttpReply::post(QNetworkRequest request, QByteArray body, bool ignoreSslErrors,
                                             int timeoutMs)
{
    const std::optional<QFuture<QNetworkReply*>> sent = runRequest([request, body, ignoreSslErrors, timeoutMs]() {
        QNetworkAccessManager* manager = ThreadStorage::instance()->networkManager();
        QEventLoop loop;
        QNetworkReply* reply = manager->post(request, body);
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
        if (tooLong || !reply->isFinished()) {
            QObject::disconnect(reply, nullptr, &loop, nullptr);
            reply->abort();
            reply->deleteLater();
            throw NetworkException(tooLong ? QNetworkReply::ProtocolFailure : QNetworkReply::TimeoutError, 1,
                                   QJsonObject());
        }
        return reply;
    });
    // Refused (no thread, or the application has ended), it was never sent.
    if (!sent)
        return failedFuture<QNetworkReply*>(NetworkException(QNetworkReply::OperationCanceledError, 1, QJsonObject()));
    return *sent;
}

} // namespace KktPrintingShared
