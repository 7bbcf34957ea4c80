/*
 * Returns a future that is already finished, so this answer needs neither a pool thread nor a
 * transaction.
 */
#include "flows/unknownflow.h"

#include <QObject>

UnknownFlow::UnknownFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IFlow(env, services, params, QStringLiteral("unknown_flow"))
{
}

QFuture<QList<QJSValue>> UnknownFlow::run()
{
    return QtFuture::makeReadyFuture(QList<QJSValue>{QJSValue(QObject::tr("Неизвестное действие"))});
}
