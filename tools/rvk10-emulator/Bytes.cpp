/*
 * Converts byte vectors to and from hexadecimal and escaped text, and computes their checksum. The
 * two parsers share hexValue(), clear their output first and may leave part of the bytes in it
 * when they return false.
 */
#include "Bytes.h"

#include <cctype>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string toHex(const Bytes& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) out.push_back(' ');
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

bool fromHex(const std::string& text, Bytes& out)
{
    out.clear();
    // Holds the first digit of an unfinished pair, -1 between pairs. A blank inside a pair fails,
    // so "24 40" reads but "2 440" does not.
    int high = -1;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (high >= 0) return false;
            continue;
        }
        int v = hexValue(c);
        if (v < 0) return false;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    // An odd number of digits fails; an empty text succeeds with no bytes, so callers that need a
    // length check it themselves.
    return high < 0;
}

bool unescape(const std::string& text, Bytes& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out.push_back(static_cast<uint8_t>(c));
            continue;
        }
        if (++i >= text.size()) return false;
        switch (text[i]) {
        case '\\': out.push_back('\\'); break;
        case 's': out.push_back(' '); break;
        case 't': out.push_back('\t'); break;
        case 'x': {
            // Both digits must lie inside the text: "\x4" at the end is refused.
            if (i + 2 >= text.size()) return false;
            int h = hexValue(text[i + 1]);
            int l = hexValue(text[i + 2]);
            if (h < 0 || l < 0) return false;
            out.push_back(static_cast<uint8_t>(h * 16 + l));
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}

uint32_t crc32(const Bytes& data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : data) {
        crc ^= b;
        // The subtraction gives an all-ones mask when the lowest bit is set and zero otherwise, so
        // the polynomial is applied without a branch.
        for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
