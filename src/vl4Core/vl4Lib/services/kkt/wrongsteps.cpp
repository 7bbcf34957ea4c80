/*
 * Formats each refused state change, logs it, counts it and passes its text to the hook; one mutex
 * guards the count and the hook.
 */
#include "services/kkt/wrongsteps.h"

#include "utils/logmessage.h"

#include <QMutex>
#include <QMutexLocker>

namespace Kkt {

namespace {

QMutex g_lock;
int g_count = 0;
WrongSteps::Hook g_hook;

} // namespace

void WrongSteps::report(const QString& machine, const char* from, const char* to)
{
    const QString step = QStringLiteral("%1: %2 -> %3").arg(machine, QLatin1String(from), QLatin1String(to));
    VL_LOG_WARNING("[KKT] op=step status=error step=", step);
    Hook hook;
    {
        QMutexLocker lock(&g_lock);
        ++g_count;
        hook = g_hook;
    }
    // The copy is called after the lock is released, so a hook may itself call count() or
    // setHook().
    if (hook)
        hook(step);
}

int WrongSteps::count()
{
    QMutexLocker lock(&g_lock);
    return g_count;
}

void WrongSteps::setHook(Hook hook)
{
    QMutexLocker lock(&g_lock);
    g_hook = std::move(hook);
}

} // namespace Kkt
