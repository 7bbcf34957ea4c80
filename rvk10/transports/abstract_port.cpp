#include "transports/abstract_port.h"

namespace Rvk10::Ports {

void AbstractPort::setWaitTimeouts(int timeout, int interval, int multiplier)
{
    m_timeout = timeout;
    m_interval = interval;
    m_multiplier = multiplier;
    applyWaitTimeouts();
}

}
