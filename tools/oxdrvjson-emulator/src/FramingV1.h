#pragma once

#include "Bytes.h"
#include "Framing.h"

namespace emu {

class FrameHost;

// Framing version 1, register side. Requests: STX LEN body LRC (LRC = XOR of LEN
// and the body); the register acknowledges a good frame with ACK, runs it and
// sends its answer in the same form, then waits for the host's ACK. ENQ is
// answered with NAK when no answer is waiting, else with ACK and the waiting
// answer. An answer the host does not acknowledge is sent again, ACK first, after
// repeatMs (up to repeats times). A frame with a bad LRC is answered with NAK.
// In plain transfer (after command FE, or from the start) frames are LEN body in
// both directions with no acknowledgement at all.
class FramingV1 : public Framing {
public:
    FramingV1(FrameHost& host, bool plain, int repeatMs, int repeats, int byteTimeoutMs);

    void feed(const uint8_t* data, size_t size, Clock::time_point now) override;
    std::optional<Clock::time_point> deadline() const override;
    void onTimer(Clock::time_point now) override;

private:
    void onFrame(const Bytes& body, Clock::time_point now);
    static Bytes frameOf(const Bytes& body);
    void logFrame(bool received, const Bytes& frame, size_t bodyAt, const Bytes& body);

    FrameHost& m_host;
    bool m_plain;
    bool m_plainAfterAck = false;
    int m_repeatMs, m_repeats, m_byteTimeoutMs;
    Bytes m_incoming;                  // the frame being received (STX first, or LEN first in plain transfer)
    Clock::time_point m_byteDeadline{};
    Bytes m_pending;                   // the answer frame not yet acknowledged
    Bytes m_pendingRequest;            // its request body (for the log masks)
    int m_repeatsLeft = 0;
    Clock::time_point m_repeatAt{};
};

} // namespace emu
