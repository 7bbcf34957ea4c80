// Frames of the protocol 5.0 link: building the register's frames and cutting
// the host's byte stream into frames.
#pragma once

#include "Bytes.h"

namespace Frame50 {

constexpr uint8_t START = 0x24;
constexpr uint8_t ESCAPE = 0x26;
constexpr uint8_t HEADER = 0x40;

// Frame kinds by the flags byte (bit 6 ignored): data 0, error report bit 0, acknowledgement bit 1.
constexpr uint8_t FLAG_ERROR = 0x01;
constexpr uint8_t FLAG_ACK = 0x02;
constexpr uint8_t FLAG_ASK_ACK = 0x04;

// One frame, unescaped. Host frames carry 01h in byte 5 and the channel in byte 6;
// the register's frames carry the channel in byte 5 and 01h in byte 6.
struct Frame {
    uint8_t id = 0;
    uint8_t address = 0;  // byte 5
    uint8_t channel = 0;  // byte 6 of a host frame, byte 5 of a register frame
    uint8_t flags = 0;
    Bytes payload;
    bool checksumOk = true;
    Bytes wire;           // the bytes as they came (escaped, start byte included)
};

// The additive checksum of the header byte through the last payload byte.
uint8_t checksum(const uint8_t* data, size_t length);

// The escaped wire form of a register frame (start byte, header, length, id,
// channel, 01h, flags, payload, checksum). With badChecksum the checksum is off by one.
Bytes build(uint8_t id, uint8_t channel, uint8_t flags, const Bytes& payload, bool badChecksum = false);

// Cuts a byte stream into frames: bytes before a start byte are skipped, an
// escape byte takes the next byte literally, the length field (unescaped count)
// ends the frame. Frames whose length cannot hold a header are dropped.
class Decoder {
public:
    // Feeds bytes; complete frames are appended to out.
    void feed(const uint8_t* data, size_t size, std::vector<Frame>& out);
    size_t skipped() const { return skippedBytes; }

private:
    enum class State { Hunt, Body };
    State state = State::Hunt;
    bool escaped = false;
    Bytes frame;   // unescaped, start byte included
    Bytes wire;
    size_t length = 0;
    size_t skippedBytes = 0;
};

} // namespace Frame50
