#include "api/asynchttprequest.h"

#include "exceptions/networkexception.h"
#include "utils/dbconnectionmanager.h"

#include <QCoreApplication>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

namespace {

using SendOperation = std::function<QNetworkReply*(QNetworkAccessManager*)>;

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
            QTimer::singleShot(timeoutMs, reply, [promise, settled, reply] {
                if (settled->exchange(true))
                    return;
                reply->abort();
                promise->setException(NetworkException(QNetworkReply::TimeoutError, 1, QJsonObject()));
                promise->finish();
                reply->deleteLater();
            });
            QObject::connect(reply, &QNetworkReply::finished, reply, [promise, settled, reply] {
                if (settled->exchange(true))
                    return;
                promise->addResult(reply);
                promise->finish();
            });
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
