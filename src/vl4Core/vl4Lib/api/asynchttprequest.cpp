#include "api/asynchttprequest.h"

#include "exceptions/networkexception.h"
#include "utils/dbconnectionmanager.h"
#include "utils/logmessage.h"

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

using SendOperation = std::function<QNetworkReply*(QNetworkAccessManager*, const QNetworkRequest&)>;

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

// Scheme, host and port ("https://acme.cloud:443"): where a request may be
// sent again on a redirect. QUrl keeps scheme and host in lower case.
QString originOf(const QUrl& url)
{
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    return url.scheme() + QStringLiteral("://") + url.host() + QLatin1Char(':') + QString::number(port);
}

QFuture<QNetworkReply*> send(QNetworkRequest request, SendOperation operation, int timeoutMs)
{
    // Each redirect is weighed here (the request's headers, its token among
    // them, go along with it).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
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
        [promise, request, operation = std::move(operation), ignoreSsl, timeoutMs] {
            promise->start();
            QNetworkReply* reply = operation(sharedNetworkAccessManager(), request);
            if (ignoreSsl)
                reply->ignoreSslErrors();
            auto settled = std::make_shared<std::atomic_bool>(false);
            // Ends the request unanswered: the reply is aborted and released here.
            const auto endWith = [promise, settled, reply](int error) {
                if (settled->exchange(true))
                    return;
                waiting.remove(reply);
                reply->abort();
                promise->setException(NetworkException(error, 1, QJsonObject()));
                promise->finish();
                reply->deleteLater();
            };
            const std::function<void()> expire = [endWith] { endWith(QNetworkReply::TimeoutError); };
            waiting.insert(reply, expire);
            QTimer::singleShot(boundedTimeout(timeoutMs), reply, expire);
            // A redirect within the request's own origin is followed; one to
            // anywhere else ends the request unsent there.
            const QUrl origin = request.url();
            QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, endWith, origin](const QUrl& to) {
                if (originOf(to) == originOf(origin)) {
                    emit reply->redirectAllowed();
                    return;
                }
                VL_LOG_WARNING("[API] op=redirect status=refused from=", originOf(origin), " to=", originOf(to));
                endWith(NetworkException::ForeignRedirect);
            });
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
    return send(
        request, [](QNetworkAccessManager* nam, const QNetworkRequest& r) { return nam->get(r); }, timeoutMs);
}

QFuture<QNetworkReply*> AsyncHttpRequest::post(QNetworkRequest request, QByteArray body, int timeoutMs)
{
    return send(
        request, [body](QNetworkAccessManager* nam, const QNetworkRequest& r) { return nam->post(r, body); },
        timeoutMs);
}

QFuture<QNetworkReply*> AsyncHttpRequest::upload(QNetworkRequest request, QHttpMultiPart* multiPart, int timeoutMs)
{
    QPointer<QHttpMultiPart> part(multiPart);
    return send(
        request,
        [part](QNetworkAccessManager* nam, const QNetworkRequest& r) {
            // A multipart released before the send runs leaves an empty post.
            return part ? nam->post(r, part.data()) : nam->post(r, QByteArray());
        },
        timeoutMs);
}

QFuture<QNetworkReply*> AsyncHttpRequest::deleteResource(QNetworkRequest request, int timeoutMs)
{
    return send(
        request, [](QNetworkAccessManager* nam, const QNetworkRequest& r) { return nam->deleteResource(r); },
        timeoutMs);
}

QFuture<QNetworkReply*> AsyncHttpRequest::patch(QNetworkRequest request, QByteArray body, int timeoutMs)
{
    return send(
        request,
        [body](QNetworkAccessManager* nam, const QNetworkRequest& r) {
            return nam->sendCustomRequest(r, QByteArrayLiteral("PATCH"), body);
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
