#include "devices/shared/asynchttpreply.h"

#include "devices/shared/callthreads.h"
#include "devices/shared/failedfuture.h"
#include "devices/shared/networkexception.h"
#include "devices/shared/threadstorage.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace KktPrintingShared {

namespace {

// The requests wait on the network (up to their time-outs), not on the
// processor: they run on threads of their own, up to 16 at once whatever the
// number of processors (a register sends its requests one at a time, and a
// venue has a few registers). A thread once made stays, and with it its
// network manager and the connections that keeps, as the program's pool
// keeps its threads. A request for which no thread can be made (the process
// at its thread limit) fails at once. Never destroyed: a request may still
// run when the program ends.
CallThreads& requestThreads()
{
    static auto* const threads = new CallThreads(16, CallThreads::NeverExpires);
    return *threads;
}

} // namespace

QFuture<QNetworkReply*> AsyncHttpReply::post(QNetworkRequest request, QByteArray body, bool ignoreSslErrors,
                                             int timeoutMs)
{
    const QFuture<QNetworkReply*> sent = requestThreads().run([request, body, ignoreSslErrors, timeoutMs]() {
        QNetworkAccessManager* manager = ThreadStorage::instance()->networkManager();
        QEventLoop loop;
        QNetworkReply* reply = manager->post(request, body);
        if (ignoreSslErrors)
            reply->ignoreSslErrors();
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        timer.start(qMax(0, timeoutMs));
        if (!reply->isFinished())
            loop.exec();
        if (!reply->isFinished()) {
            QObject::disconnect(reply, nullptr, &loop, nullptr);
            reply->abort();
            reply->deleteLater();
            throw NetworkException(QNetworkReply::TimeoutError, 1, QJsonObject());
        }
        return reply;
    });
    // Refused, it was never sent.
    if (sent.isCanceled())
        return failedFuture<QNetworkReply*>(NetworkException(QNetworkReply::OperationCanceledError, 1, QJsonObject()));
    return sent;
}

} // namespace KktPrintingShared
