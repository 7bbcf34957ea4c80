#pragma once

#include "transports/orbek50_command_transport.h"

namespace Rvk10::FiscalPrinter::Orbek {

// The command channel of the mini-POS unit (channel C9h). Its commands are never sent twice.
class Orbek50MiniPosTransport : public Orbek50CommandTransport {
public:
    static const int SYSTEM_ID = 0xC9;

    Orbek50MiniPosTransport(Orbek50LowTransport *low, Orbek50TrAppTransport *trApp, const Settings &settings,
                               bool threadStatusSupported, int maxPacketSize);

    bool isNoRepeat(const std::vector<unsigned char> &command) const override;
};

}
