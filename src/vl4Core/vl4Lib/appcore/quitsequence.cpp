/*
 * Shuts down in a fixed order: the cloud deadline starts first, local sync stops, and the outbox
 * is flushed before the listed services stop. Null entries are skipped.
 */
#include "appcore/quitsequence.h"

#include "api/asynchttprequest.h"
#include "appcore/iservice.h"

#include <QDeadlineTimer>

void QuitSequence::run(IService* localSync, int pendingOutboxRows, const std::function<void()>& flush,
                       const QList<IService*>& services, int cloudGraceMs)
{
    if (cloudGraceMs >= 0)
        AsyncHttpRequest::endAllBy(QDeadlineTimer(cloudGraceMs));
    if (localSync)
        localSync->stop();
    if (pendingOutboxRows >= 1 && flush)
        flush();
    for (IService* service : services) {
        if (service)
            service->stop();
    }
}
