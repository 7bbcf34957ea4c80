#pragma once

#include "transports/orbek50_service_transport.h"

namespace Rvk10::FiscalPrinter::Orbek {

// The boot loader (channel E0h), used while firmware is flashed. Its answer id is always
// 20h, and every answer is taken as the answer to the request just sent.
class Orbek50BootTransport : public Orbek50ServiceTransport {
public:
    static const int SYSTEM_ID = 0xE0;

    explicit Orbek50BootTransport(Orbek50LowTransport *low) : Orbek50ServiceTransport(low, SYSTEM_ID, Boot, true) {}

    int packAndSend(const std::vector<unsigned char> &request, int flags, int &frameId);
    static int nextID() { return 0x20; }

protected:
    int sendCommand(const std::vector<unsigned char> &command, int flags, int &frameId) override;
    std::vector<unsigned char> takeAnswer(const std::vector<unsigned char> &payload, int answerId, int flags) override;
};

}
