#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Byte helpers shared by the framings, the register and the control interface.
namespace emu {

using Bytes = std::vector<uint8_t>;

// Upper-case hexadecimal, bytes separated by one space when spaced is set.
std::string toHex(const uint8_t* data, size_t size, bool spaced = true);
inline std::string toHex(const Bytes& data, bool spaced = true) { return toHex(data.data(), data.size(), spaced); }

// Hexadecimal digits in pairs; any other character is skipped. False on an odd digit count.
bool fromHex(std::string_view text, Bytes& out);

// Little-endian integers of n bytes (n ≤ 8).
void putLe(Bytes& out, uint64_t value, int n);
uint64_t getLe(const uint8_t* data, int n);

// CRC-16/CCITT-FALSE: polynomial 0x1021, initial 0xFFFF, no reflection, no final XOR.
uint16_t crc16Ccitt(const uint8_t* data, size_t size);

// A text cut to width and padded with blanks to it.
std::string padRight(const std::string& text, size_t width);

// Calls f(lineNumber, line) for each line of a data file that is neither empty
// nor a comment ("#"); stops and returns false when f does.
template <typename F>
bool forEachDataLine(const std::string& text, F f)
{
    size_t start = 0;
    int number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (!f(number, line))
            return false;
    }
    return true;
}

// Cuts a text into words separated by blanks.
std::vector<std::string> splitWords(std::string_view text);

// Parses a whole decimal (or 0x-prefixed hexadecimal) number; false when the text is not one.
bool parseNumber(std::string_view text, uint64_t& out);

} // namespace emu
