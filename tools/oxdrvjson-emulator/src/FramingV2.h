#pragma once

#include "Bytes.h"
#include "Framing.h"

namespace emu {

class FrameHost;

// Framing version 2, register side. A frame is 8F, then stuffed: LEN (u16, the
// identifier and body bytes), the packet identifier (u16), the body and the
// CRC-16/CCITT-FALSE of LEN, identifier and body (u16); inside a frame 8F is sent
// as 9F 81 and 9F as 9F 83. The synchronisation frame 8F 00 00 0F 1D is answered
// with an empty frame carrying the identifier of the last request run (0 before
// any). A request is answered with a frame of its own identifier. A request that
// repeats the identifier and the body of the last one is not run again: its
// answer is sent again. Frames with a bad CRC or a bad escape are dropped.
class FramingV2 : public Framing {
public:
    FramingV2(FrameHost& host, int byteTimeoutMs);

    void feed(const uint8_t* data, size_t size, Clock::time_point now) override;
    std::optional<Clock::time_point> deadline() const override;
    void onTimer(Clock::time_point now) override;

private:
    void onFrame(const Bytes& decoded);
    void sendFrame(uint16_t id, const Bytes& body, const Bytes& requestBody, bool corrupt, int noise, int delayMs, int splitMs);
    void reset();

    FrameHost& m_host;
    int m_byteTimeoutMs;
    bool m_inFrame = false;
    bool m_escape = false;
    Bytes m_decoded;           // LEN, identifier, body, CRC as they arrive, unstuffed
    Clock::time_point m_byteDeadline{};
    uint16_t m_lastId = 0;
    Bytes m_lastBody;
    Bytes m_lastAnswer;
    bool m_haveLast = false;
};

} // namespace emu
