/*
 * Holds the busy flag that admits one operation at a time; an atomic compare-and-exchange lets one
 * of two racing callers win.
 */
#include "devices/makers/orbek/abstractorbekkktdriver.h"

AbstractOrbekKktDriver::AbstractOrbekKktDriver(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<OrbekAnswer>();
}

bool AbstractOrbekKktDriver::acquireBusy()
{
    bool expected = false;
    return m_busy.compare_exchange_strong(expected, true);
}

void AbstractOrbekKktDriver::releaseBusy()
{
    m_busy.store(false);
}
