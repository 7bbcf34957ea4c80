#pragma once

#include <string>

namespace Rvk10::Scripts {

// The engine's text as valid UTF-8: surrogate pairs stored as two three-byte sequences become
// one four-byte sequence, and every byte that starts no valid sequence (a lone surrogate, a
// broken or overlong sequence, a stray continuation byte) becomes U+FFFD.
std::string repairUtf8(const std::string &text);

}
