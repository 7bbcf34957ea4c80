#pragma once

#include "transports/orbek50_service_transport.h"

namespace Rvk10::FiscalPrinter::Orbek {

// The transport application (channel C2h): service questions about the link itself, above
// all whether the device still executes a task of a channel (the thread status request).
// Packet: answer id, application flags, request; answer: answer id, result code, data.
class Orbek50TrAppTransport : public Orbek50ServiceTransport {
public:
    static const int SYSTEM_ID = 0xC2;

    explicit Orbek50TrAppTransport(Orbek50LowTransport *low);

    // Sends A9h ABh and the decimal digits of the channel asked about; returns its answer id
    // without waiting for the answer.
    int sendThreadStatusRequest(std::uint8_t channel);
    int packAndSend(const std::vector<unsigned char> &request, int flags, int &frameId);
    int answerId() const { return m_answerId; }

protected:
    int sendCommand(const std::vector<unsigned char> &command, int flags, int &frameId) override;
    std::vector<unsigned char> takeAnswer(const std::vector<unsigned char> &payload, int answerId, int flags) override;

private:
    int m_answerId = 255;
};

}
