#include "transports/orbek50_fiscal_transport.h"

namespace Rvk10::FiscalPrinter::Orbek {

Orbek50FiscalTransport::Orbek50FiscalTransport(Orbek50LowTransport *low, Orbek50TrAppTransport *trApp,
                                               const Settings &settings, bool threadStatusSupported, int maxPacketSize)
    : Orbek50CommandTransport(low, trApp, settings, threadStatusSupported, maxPacketSize, SYSTEM_ID, L"fiscal", true)
{
}

bool Orbek50FiscalTransport::isNoRepeat(const std::vector<unsigned char> &command) const
{
    // Queries and reports that change nothing on the device may be sent again.
    if (command.empty())
        return true;
    const unsigned char first = command[0];
    if ((first >= '0' && first <= '3') || first == 'q')
        return false;
    if (command.size() < 2)
        return true;
    const unsigned char second = command[1];
    switch (first) {
    case 'A': return second != '1';
    case 'C': return second != '3';
    case 'P': return !(second >= '1' && second <= '3');
    case 'Q': return !(second == '1' || second == '2' || second == 'A' || second == 'B' || second == 'E');
    case 'S': return !(second == '1' || second == '3' || second == '4');
    case 'U': return !(second >= '0' && second <= '2');
    default: return true;
    }
}

}
