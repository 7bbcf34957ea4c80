#include "utils/pendingworkdrain.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThreadPool>

namespace vl {

PendingWorkDrain::~PendingWorkDrain()
{
    drain();
}

void PendingWorkDrain::drain(int safetyMs)
{
    if (!QCoreApplication::instance())
        return;
    QThreadPool* pool = QThreadPool::globalInstance();
    const QDeadlineTimer deadline(safetyMs);
    for (int quietPasses = 0; quietPasses < 2 && !deadline.hasExpired();) {
        const bool poolBusy = pool->activeThreadCount() > 0;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (poolBusy)
            pool->waitForDone(20);
        quietPasses = poolBusy ? 0 : quietPasses + 1;
    }
}

} // namespace vl
