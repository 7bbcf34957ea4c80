#include "transports/orbek50_tr_app_transport.h"

#include <string>

#include "transports/orbek50_low_transport.h"
#include "transports/transport_exception.h"
#include "utils/logger.h"

namespace Rvk10::FiscalPrinter::Orbek {

Orbek50TrAppTransport::Orbek50TrAppTransport(Orbek50LowTransport *low)
    : Orbek50ServiceTransport(low, SYSTEM_ID, TransportApplication, true)
{
}

int Orbek50TrAppTransport::packAndSend(const std::vector<unsigned char> &request, int flags, int &frameId)
{
    if (m_reuseNextId)
        m_reuseNextId = false;
    else
        m_answerId = (m_answerId + 1) % 256;
    std::vector<unsigned char> packet{static_cast<unsigned char>(m_answerId), applicationFlags(flags)};
    packet.insert(packet.end(), request.begin(), request.end());
    dumpPacket(L"send tr (%02X)", m_answerId, packet, flags, 4);
    frameId = m_low->send(SYSTEM_ID, packet, -1, (flags & QUERY_SECRET) != 0);
    return m_answerId;
}

int Orbek50TrAppTransport::sendThreadStatusRequest(std::uint8_t channel)
{
    std::vector<unsigned char> request{0xA9, 0xAB};
    if (channel > 0)
        for (char digit : std::to_string(channel))
            request.push_back(static_cast<unsigned char>(digit));
    int frameId = 0;
    return packAndSend(request, 0, frameId);
}

int Orbek50TrAppTransport::sendCommand(const std::vector<unsigned char> &command, int flags, int &frameId)
{
    return packAndSend(command, flags, frameId);
}

std::vector<unsigned char> Orbek50TrAppTransport::takeAnswer(const std::vector<unsigned char> &payload, int answerId,
                                                             int flags)
{
    const int received = payload.empty() ? -1 : payload[0];
    dumpPacket(L"recv tr (%02X)", received, payload, 0, payload.size());
    if (received != answerId) {
        Logger::instance()->info(Transport::TAG, L"answer tr id = %02X. Expected %02X", received, answerId);
        throw TransportException(10, received, answerId);
    }
    return resultOf(payload, flags);
}

}
