#pragma once

#include "fiscal_printer/settings.h"
#include "transports/orbek50_service_transport.h"

namespace Rvk10::FiscalPrinter::Orbek {

// A raw channel with any other number: the command bytes go out unchanged and the whole
// payload of the answer comes back; no answer ids, no result codes (lastError() is 0).
class Orbek50SimpleTransport : public Orbek50ServiceTransport {
public:
    Orbek50SimpleTransport(Orbek50LowTransport *low, int channel, const Settings &settings)
        : Orbek50ServiceTransport(low, channel, Raw, settings.AutoReconnect)
    {
    }

protected:
    int sendCommand(const std::vector<unsigned char> &command, int flags, int &frameId) override;
    std::vector<unsigned char> takeAnswer(const std::vector<unsigned char> &payload, int answerId, int flags) override;
};

}
