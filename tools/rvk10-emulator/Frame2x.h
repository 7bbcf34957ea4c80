// Frames of the older protocol 2.x link, enough for a register of that
// protocol to answer the host's queue packets (the protocol detection probe
// ends with an abort packet in this framing).
#pragma once

#include "Bytes.h"

namespace Frame2x {

constexpr uint8_t START = 0xFE;
constexpr uint8_t ESCAPE = 0xFD;

// CRC-8, polynomial 31h, initial value FFh, no reflection, no final XOR.
uint8_t crc8(const uint8_t* data, size_t length);

struct Frame {
    uint8_t transportId = 0;
    Bytes payload;
    bool crcOk = true;
    Bytes wire;
};

// Start byte, length (L & 7Fh, L >> 7), then the escaped transport id, payload and CRC.
Bytes build(uint8_t transportId, const Bytes& payload, bool badCrc = false);

class Decoder {
public:
    void feed(const uint8_t* data, size_t size, std::vector<Frame>& out);

private:
    enum class State { Hunt, Length, Body };
    State state = State::Hunt;
    bool escaped = false;
    Bytes lengthBytes;
    Bytes body;  // unescaped transport id, payload and CRC
    Bytes wire;
    size_t length = 0;
};

} // namespace Frame2x
