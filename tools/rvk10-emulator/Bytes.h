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
// Text with the escapes \xNN, \\, \s (blank) and \t turned into bytes; false on a bad escape.
bool unescape(const std::string& text, Bytes& out);
