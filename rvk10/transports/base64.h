#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Rvk10::Utils {

// Base64 of RFC 4648 (standard alphabet, "=" padding, no line breaks); empty for no bytes.
std::string base64_encode(const unsigned char *bytes, std::uint32_t length);
// Decoding stops at the first "=" or the first character outside the alphabet; a last group
// of 2 or 3 characters gives 1 or 2 bytes, a lone last character nothing.
std::vector<unsigned char> base64_decode(const std::string &text);

}
