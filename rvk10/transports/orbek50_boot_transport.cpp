#include "transports/orbek50_boot_transport.h"

#include "transports/orbek50_low_transport.h"

namespace Rvk10::FiscalPrinter::Orbek {

int Orbek50BootTransport::packAndSend(const std::vector<unsigned char> &request, int flags, int &frameId)
{
    std::vector<unsigned char> packet{static_cast<unsigned char>(nextID()), applicationFlags(flags)};
    packet.insert(packet.end(), request.begin(), request.end());
    dumpPacket(L"send boot (%02X)", nextID(), packet, flags, 4);
    frameId = m_low->send(SYSTEM_ID, packet, -1, (flags & QUERY_SECRET) != 0);
    return nextID();
}

int Orbek50BootTransport::sendCommand(const std::vector<unsigned char> &command, int flags, int &frameId)
{
    return packAndSend(command, flags, frameId);
}

std::vector<unsigned char> Orbek50BootTransport::takeAnswer(const std::vector<unsigned char> &payload, int, int flags)
{
    dumpPacket(L"recv boot (%02X)", payload.empty() ? 0 : payload[0], payload, 0, payload.size());
    return resultOf(payload, flags);
}

}
