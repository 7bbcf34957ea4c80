#include "devices/shared/asynchttpreply.h"

#include "devices/shared/networkexception.h"
#include "devices/shared/threadstorage.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace KktPrintingShared {

QFuture<QNetworkReply*> AsyncHttpReply::post(QNetworkRequest request, QByteArray body, bool ignoreSslErrors,
                                             int timeoutMs)
{
    return QtConcurrent::run(QThreadPool::globalInstance(), [request, body, ignoreSslErrors, timeoutMs]() {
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
}

} // namespace KktPrintingShared
