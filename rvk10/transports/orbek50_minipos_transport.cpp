#include "transports/orbek50_minipos_transport.h"

namespace Rvk10::FiscalPrinter::Orbek {

Orbek50MiniPosTransport::Orbek50MiniPosTransport(Orbek50LowTransport *low, Orbek50TrAppTransport *trApp,
                                  const Settings &settings, bool threadStatusSupported, int maxPacketSize)
    : Orbek50CommandTransport(low, trApp, settings, threadStatusSupported, maxPacketSize, SYSTEM_ID, L"minipos", false)
{
}

bool Orbek50MiniPosTransport::isNoRepeat(const std::vector<unsigned char> &) const
{
    return true;
}

}
