#include "transports/orbek50_app_transport.h"

#include "fiscal_printer/transport_exceptions.h"
#include "transports/frame_dump.h"
#include "transports/orbek50_low_transport.h"
#include "transports/transport_exception.h"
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

std::vector<unsigned char> Orbek50AppTransport::guarded(const std::function<std::vector<unsigned char>()> &exchange)
{
    try {
        return exchange();
    } catch (const NoAnswerException &) {
        m_low->needReinit();
        throw;
    } catch (const TransportException &) {
        m_low->needReinit();
        throw NoAnswerException();
    }
}

void Orbek50AppTransport::dumpPacket(const wchar_t *format, int id, const std::vector<std::uint8_t> &packet, int flags,
                                     std::size_t visible) const
{
    // The title is made only for a line that is written.
    log_dmp_masked(Logger::Info, Transport::TAG, format, id, packet.data(), packet.size(),
                   (flags & QUERY_SECRET) ? visible : packet.size());
}

}
