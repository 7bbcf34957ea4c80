#include "appcore/quitsequence.h"

#include "appcore/iservice.h"

void QuitSequence::run(IService* localSync, int pendingOutboxRows, const std::function<void()>& flush,
                       const QList<IService*>& services)
{
    if (localSync)
        localSync->stop();
    if (pendingOutboxRows >= 1 && flush)
        flush();
    for (IService* service : services) {
        if (service)
            service->stop();
    }
}
