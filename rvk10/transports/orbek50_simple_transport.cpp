#include "transports/orbek50_simple_transport.h"

#include "transports/orbek50_low_transport.h"

namespace Rvk10::FiscalPrinter::Orbek {

int Orbek50SimpleTransport::sendCommand(const std::vector<unsigned char> &command, int flags, int &frameId)
{
    dumpPacket(L"send <sys%02X> ", channelNumber(), command, flags, 2);
    frameId = m_low->send(channelNumber(), command, -1, (flags & QUERY_SECRET) != 0);
    return -1;
}

std::vector<unsigned char> Orbek50SimpleTransport::takeAnswer(const std::vector<unsigned char> &payload, int, int)
{
    dumpPacket(L"recv <sys%02X> ", channelNumber(), payload, 0, payload.size());
    return payload;
}

}
