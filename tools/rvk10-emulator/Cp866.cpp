/*
 * Maps each code page byte to a Unicode code point by range arithmetic and writes that as UTF-8.
 */
#include "Cp866.h"

namespace Cp866 {

namespace {

void putUtf8(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        // The upper bits go into the lead byte and the low six into the next: 0x0410 becomes D0
        // 90.
        out.push_back(static_cast<char>(0xC0 | code >> 6));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | code >> 12));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

} // namespace

std::string toUtf8(const Bytes& text)
{
    std::string out;
    for (uint8_t b : text) {
        unsigned code = '?';
        if (b < 0x80) code = b;
        else if (b <= 0xAF) code = 0x0410 + (b - 0x80);  // А..Я, а..п
        else if (b >= 0xE0 && b <= 0xEF) code = 0x0440 + (b - 0xE0);  // р..я
        else if (b == 0xF0) code = 0x0401;  // Ё
        else if (b == 0xF1) code = 0x0451;  // ё
        putUtf8(out, code);
    }
    return out;
}

} // namespace Cp866
