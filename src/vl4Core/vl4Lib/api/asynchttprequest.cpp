#include "api/asynchttprequest.h"

#include "exceptions/networkexception.h"
#include "utils/dbconnectionmanager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QHttpMultiPart>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>

namespace {

using SendOperation = std::function<QNetworkReply*(QNetworkAccessManager*)>;

// The moment by which every request ends (see AsyncHttpRequest::endAllBy),
// and the requests still waiting for their answer with what ends one as timed
// out. The requests live on the main thread; the cut-off may be set from any.
QMutex cutOffMutex;
QDeadlineTimer cutOff(QDeadlineTimer::Forever);
QHash<QNetworkReply*, std::function<void()>> waiting; // main thread only

// A request's time-out, shortened to the cut-off.
int boundedTimeout(int timeoutMs)
{
    QMutexLocker lock(&cutOffMutex);
    if (cutOff.isForever())
        return timeoutMs;
    return int(std::clamp<qint64>(cutOff.remainingTime(), 0, timeoutMs));
}

// Every waiting request ends by the cut-off at the latest (main thread).
void shortenWaiting()
{
    const int left = boundedTimeout(std::numeric_limits<int>::max());
    for (auto it = waiting.cbegin(); it != waiting.cend(); ++it)
        QTimer::singleShot(left, it.key(), it.value());
}

QFuture<QNetworkReply*> send(const QNetworkRequest& request, SendOperation operation, int timeoutMs)
{
    auto promise = std::make_shared<QPromise<QNetworkReply*>>();
    QFuture<QNetworkReply*> future = promise->future();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        promise->start();
        promise->future().cancel();
        promise->finish();
        return future;
    }
    const bool ignoreSsl = request.attribute(AsyncHttpRequest::IgnoreSslErrorsAttribute).toBool();
    QMetaObject::invokeMethod(
        app,
        [promise, operation = std::move(operation), ignoreSsl, timeoutMs] {
            promise->start();
            QNetworkReply* reply = operation(sharedNetworkAccessManager());
            if (ignoreSsl)
                reply->ignoreSslErrors();
            auto settled = std::make_shared<std::atomic_bool>(false);
            const std::function<void()> expire = [promise, settled, reply] {
                if (settled->exchange(true))
                    return;
                waiting.remove(reply);
                reply->abort();
                promise->setException(NetworkException(QNetworkReply::TimeoutError, 1, QJsonObject()));
                promise->finish();
                reply->deleteLater();
            };
            waiting.insert(reply, expire);
            QTimer::singleShot(boundedTimeout(timeoutMs), reply, expire);
            QObject::connect(reply, &QNetworkReply::finished, reply, [promise, settled, reply] {
                if (settled->exchange(true))
                    return;
                waiting.remove(reply);
                promise->addResult(reply);
                promise->finish();
            });
            QObject::connect(reply, &QObject::destroyed, [reply] { waiting.remove(reply); });
        },
        Qt::QueuedConnection);
    return future;
}

} // namespace

QFuture<QNetworkReply*> AsyncHttpRequest::get(QNetworkRequest request, int timeoutMs)
{
    return send(request, [request](QNetworkAccessManager* nam) { return nam->get(request); }, timeoutMs);
}

QFuture<QNetworkReply*> AsyncHttpRequest::post(QNetworkRequest request, QByteArray body, int timeoutMs)
{
    return send(
        request, [request, body](QNetworkAccessManager* nam) { return nam->post(request, body); }, timeoutMs);
}

QFuture<QNetworkReply*> AsyncHttpRequest::upload(QNetworkRequest request, QHttpMultiPart* multiPart, int timeoutMs)
{
    QPointer<QHttpMultiPart> part(multiPart);
    return send(
        request,
        [request, part](QNetworkAccessManager* nam) {
            // A multipart released before the send runs leaves an empty post.
            return part ? nam->post(request, part.data()) : nam->post(request, QByteArray());
        },
        timeoutMs);
}

QFuture<QNetworkReply*> AsyncHttpRequest::deleteResource(QNetworkRequest request, int timeoutMs)
{
    return send(request, [request](QNetworkAccessManager* nam) { return nam->deleteResource(request); }, timeoutMs);
}

QFuture<QNetworkReply*> AsyncHttpRequest::patch(QNetworkRequest request, QByteArray body, int timeoutMs)
{
    return send(
        request,
        [request, body](QNetworkAccessManager* nam) {
            return nam->sendCustomRequest(request, QByteArrayLiteral("PATCH"), body);
        },
        timeoutMs);
}

void AsyncHttpRequest::endAllBy(QDeadlineTimer deadline)
{
    {
        QMutexLocker lock(&cutOffMutex);
        cutOff = deadline;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || deadline.isForever())
        return;
    if (QThread::currentThread() == app->thread())
        shortenWaiting();
    else
        QMetaObject::invokeMethod(app, &shortenWaiting, Qt::QueuedConnection);
}
