// Byte vectors, hexadecimal text and the escapes of the answer table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// "24 40 0D" (upper case, one blank between bytes).
std::string toHex(const Bytes& bytes);
// Hexadecimal digits, blanks allowed between pairs; false on anything else.
bool fromHex(const std::string& text, Bytes& out);
// The CRC-32 of the bytes (polynomial EDB88320h reflected, start and final value FFFFFFFFh).
uint32_t crc32(const Bytes& data);

// Text with the escapes \xNN, \\, \s (blank) and \t turned into bytes; false on a bad escape.
bool unescape(const std::string& text, Bytes& out);
