#pragma once

#include "transports/orbek50_command_transport.h"

namespace Rvk10::FiscalPrinter::Orbek {

// The command channel of the fiscal core (channel C3h). After the poll thread saw the link break it reconnects before sending; a command may be sent again only when the repeat table allows it.
class Orbek50FiscalTransport : public Orbek50CommandTransport {
public:
    static const int SYSTEM_ID = 0xC3;

    Orbek50FiscalTransport(Orbek50LowTransport *low, Orbek50TrAppTransport *trApp, const Settings &settings,
                              bool threadStatusSupported, int maxPacketSize);

    bool isNoRepeat(const std::vector<unsigned char> &command) const override;
};

}
