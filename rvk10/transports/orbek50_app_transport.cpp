#include "transports/orbek50_app_transport.h"

#include "transports/frame_dump.h"
#include "transports/orbek50_low_transport.h"
#include "utils/string_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

std::uint8_t Orbek50AppTransport::applicationFlags(int queryFlags)
{
    std::uint8_t flags = 0x40;
    if (queryFlags & QUERY_NO_ANSWER)
        flags |= 0x01;
    if (queryFlags & QUERY_REPEAT_REQUEST)
        flags |= 0x02;
    return flags;
}

void Orbek50AppTransport::transportLock()
{
    m_low->lock();
}

void Orbek50AppTransport::transportUnlock()
{
    m_low->unlock();
}

void Orbek50AppTransport::dumpPacket(const wchar_t *format, int id, const std::vector<std::uint8_t> &packet, int flags,
                                     std::size_t visible) const
{
    log_dmp_masked(Logger::Info, Transport::TAG, Utils::StringUtils::format(format, id), packet.data(), packet.size(),
                   (flags & QUERY_SECRET) ? visible : packet.size());
}

}
