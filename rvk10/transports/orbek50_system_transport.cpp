#include "transports/orbek50_system_transport.h"

namespace Rvk10::FiscalPrinter::Orbek {

Orbek50SystemTransport::Orbek50SystemTransport(Orbek50LowTransport *low, Orbek50TrAppTransport *trApp,
                                const Settings &settings, bool threadStatusSupported, int maxPacketSize)
    : Orbek50CommandTransport(low, trApp, settings, threadStatusSupported, maxPacketSize, SYSTEM_ID, L"system", false)
{
}

bool Orbek50SystemTransport::isNoRepeat(const std::vector<unsigned char> &) const
{
    return true;
}

}
