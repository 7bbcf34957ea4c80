#pragma once

#include "transports/orbek50_command_transport.h"

namespace Rvk10::FiscalPrinter::Orbek {

// The command channel of the system services (channel C5h). Its commands are never sent twice.
class Orbek50SystemTransport : public Orbek50CommandTransport {
public:
    static const int SYSTEM_ID = 0xC5;

    Orbek50SystemTransport(Orbek50LowTransport *low, Orbek50TrAppTransport *trApp, const Settings &settings,
                              bool threadStatusSupported, int maxPacketSize);

    bool isNoRepeat(const std::vector<unsigned char> &command) const override;
};

}
