#include "transports/abstract_port.h"

#include "utils/logger.h"

namespace Rvk10::Ports {

void AbstractPort::dumpRead(const std::string &tag, const unsigned char *buffer, std::size_t placed, std::size_t size)
{
    if (placed > 0)
        log_dmp_info(tag, L"read:", buffer, static_cast<int>(placed), static_cast<int>(size));
    else
        log_dmp_debug(tag, L"read:", buffer, 0, static_cast<int>(size));
}

void AbstractPort::setWaitTimeouts(int timeout, int interval, int multiplier)
{
    m_timeout = timeout;
    m_interval = interval;
    m_multiplier = multiplier;
    applyWaitTimeouts();
}

}
