/*
 * Supplies the defaults of a transport that sends nothing: a finished future holding no result,
 * which a caller must check for before reading, and an empty request id.
 */
#include "services/syncdb/ilocalsyncdbservice.h"

#include <QPromise>

QFuture<QJsonObject> ILocalSyncDbService::httpRequestFuture(const QJsonObject& request)
{
    Q_UNUSED(request)
    QPromise<QJsonObject> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

QString ILocalSyncDbService::sendRunFlow(const QString& flowName, const QJsonObject& args)
{
    Q_UNUSED(flowName)
    Q_UNUSED(args)
    return {};
}
