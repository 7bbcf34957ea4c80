/*
 * Supplies the execCash() of services that do not override it: the returned future has already
 * failed with a VLException, so nothing is thrown at the caller.
 */
#include "services/kkt/abstractservice.h"

#include "exceptions/vlexception.h"

#include <QPromise>

namespace Kkt {

QFuture<QJsonObject> AbstractService::execCash(const QString& legalEntityUuid, const CashOperation& operation)
{
    Q_UNUSED(legalEntityUuid)
    Q_UNUSED(operation)
    QPromise<QJsonObject> promise;
    promise.start();
    promise.setException(VLException(3));
    promise.finish();
    return promise.future();
}

} // namespace Kkt
