#pragma once
// Framing version 2 as a bare client of the register emulator speaks it,
// written apart from the driver's own: marker 0x8F, then the stuffed 16-bit
// length, 16-bit packet identifier, body and CRC-16/CCITT-FALSE (0x8F and 0x9F
// sent as 0x9F 0x81 and 0x9F 0x83).

#include <cstdint>
#include <string>

namespace oxbench {

// The whole frame of one request body under a packet identifier.
std::string frameV2(std::uint16_t id, const std::string& body);

// Reads one frame from `fd`: bytes already received are in `pending`, and
// what follows the frame stays there. `decoded` (when given) receives the
// frame without its marker and stuffing: length, identifier, body and check
// value. False when the connection ends first.
bool readFrameV2(int fd, std::string& pending, std::string* decoded = nullptr);

} // namespace oxbench
