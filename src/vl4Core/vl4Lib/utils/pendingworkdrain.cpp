#include "utils/pendingworkdrain.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

namespace vl {

namespace {

int held = 0;

} // namespace

PendingWorkDrain::Hold::Hold()
{
    ++held;
}

PendingWorkDrain::Hold::~Hold()
{
    --held;
}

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
    const QDeadlineTimer heldDeadline(std::max(safetyMs, MostHeldMs));
    const auto waiting = [&] { return held > 0 ? !heldDeadline.hasExpired() : !deadline.hasExpired(); };
    for (int quietPasses = 0; (quietPasses < 2 || held > 0) && waiting();) {
        const bool poolBusy = pool->activeThreadCount() > 0;
        QCoreApplication::sendPostedEvents();
        if (!poolBusy && held > 0) {
            // Held work goes on through timers and queued calls: the next of
            // them is waited for, with a wake of its own to look at the
            // deadline again.
            QTimer wake;
            wake.setSingleShot(true);
            wake.start(100);
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        } else {
            QCoreApplication::processEvents();
        }
        if (poolBusy)
            pool->waitForDone(20);
        quietPasses = poolBusy ? 0 : quietPasses + 1;
    }
}

} // namespace vl
