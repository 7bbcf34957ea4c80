#pragma once
// The byte stream of one command encoding or one answer: little-endian
// numbers, 40-bit sums and 48-bit quantities, code-page texts in fields of a
// set width, and the two positions (next byte to read, end of the data).

#include "io/IoLayer.h"
#include "printerprotocol/Exception.h"

#include <boost/endian/arithmetic.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace oxdrv {

using uint40_le = boost::endian::little_uint40_t; // money sums in kopecks
using uint48_le = boost::endian::little_uint48_t; // quantities in millionths

struct BSOutputPos {
    std::uint64_t value;
};
struct BSEndPos {
    std::uint64_t value;
};

class ByteStream {
public:
    explicit ByteStream(std::size_t size = 0);
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    std::vector<std::uint8_t> buffer;
    std::vector<std::uint8_t>* target;
    std::size_t outputPos = 0;
    std::size_t minWidth = 0;
    std::size_t maxWidth = 0;
    std::size_t endPos = 0;

    std::size_t remaining() const { return endPos - outputPos; }
    std::uint8_t* data() { return target->data(); }
    const std::uint8_t* data() const { return target->data(); }
    // Positions and widths back to 0 (the storage is kept).
    void reset() { outputPos = minWidth = maxWidth = endPos = 0; }

    [[noreturn]] static void throwPositionError();
    [[noreturn]] static void throwSizeError();
};

// Every field of every command and answer passes through these two: they
// are inline, and the storage grows only when a block goes past its end.
inline ByteStream& operator<<(ByteStream& s, const oxtools::ConstBuffer& block)
{
    const std::size_t newEnd = s.endPos + block.size;
    if (s.target->size() < newEnd)
        s.target->resize(newEnd, 0);
    if (block.size)
        std::memcpy(s.target->data() + s.endPos, block.data, block.size);
    if (newEnd < s.outputPos)
        ByteStream::throwPositionError();
    s.endPos = newEnd;
    return s;
}

inline ByteStream& operator>>(ByteStream& s, oxtools::MutableBuffer& block)
{
    if (s.remaining() < block.size)
        ByteStream::throwSizeError();
    if (block.size)
        std::memcpy(block.data, s.data() + s.outputPos, block.size);
    s.outputPos += block.size;
    return s;
}

inline ByteStream& operator>>(ByteStream& s, oxtools::MutableBuffer&& block)
{
    return s >> block;
}

ByteStream& operator<<(ByteStream& s, const BSOutputPos& position);
ByteStream& operator<<(ByteStream& s, const BSEndPos& position);
ByteStream& operator>>(ByteStream& s, std::vector<std::uint8_t>& bytes);

// Numbers travel as blocks of their size holding their little-endian bytes.
template <class T>
concept WireInteger = std::is_integral_v<T> && !std::is_same_v<T, bool>;

template <WireInteger T>
ByteStream& operator<<(ByteStream& s, T value)
{
    std::uint8_t bytes[sizeof(T)];
    const auto v = static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(value));
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<std::uint8_t>(v >> (8 * i));
    return s << oxtools::ConstBuffer{bytes, sizeof(T)};
}

template <WireInteger T>
ByteStream& operator>>(ByteStream& s, T& value)
{
    std::uint8_t bytes[sizeof(T)];
    s >> oxtools::MutableBuffer{bytes, sizeof(T)};
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    value = static_cast<T>(v);
    return s;
}

inline ByteStream& operator<<(ByteStream& s, const uint40_le& v) { return s << oxtools::ConstBuffer{v.data(), 5}; }
inline ByteStream& operator<<(ByteStream& s, const uint48_le& v) { return s << oxtools::ConstBuffer{v.data(), 6}; }
inline ByteStream& operator>>(ByteStream& s, uint40_le& v) { return s >> oxtools::MutableBuffer{v.data(), 5}; }
inline ByteStream& operator>>(ByteStream& s, uint48_le& v) { return s >> oxtools::MutableBuffer{v.data(), 6}; }

// A text field of minWidth bytes: the text runs to its first zero byte; the
// whole field is consumed.
template <class Traits>
ByteStream& operator>>(ByteStream& s, std::basic_string<char, Traits>& text)
{
    if (s.outputPos + s.minWidth > s.endPos)
        ByteStream::throwPositionError();
    const auto* begin = reinterpret_cast<const char*>(s.data() + s.outputPos);
    std::size_t length = 0;
    while (length < s.minWidth && begin[length] != 0)
        ++length;
    text.assign(begin, length);
    s.outputPos += s.minWidth;
    return s;
}

// Writes the text cut to maxWidth, padded with zero bytes to minWidth.
template <class Traits>
void writeString(ByteStream& s, const std::basic_string<char, Traits>& text, std::size_t minWidth, std::size_t maxWidth)
{
    s.minWidth = minWidth;
    s.maxWidth = maxWidth;
    const std::size_t n = std::min(text.size(), maxWidth);
    s << oxtools::ConstBuffer{text.data(), n};
    if (text.size() < minWidth) {
        const std::vector<std::uint8_t> zeros(minWidth - text.size(), 0);
        s << oxtools::ConstBuffer{zeros.data(), zeros.size()};
    }
}

// Reads the rest of the answer as a text (up to its first zero byte).
template <class Traits>
void readRest(ByteStream& s, std::basic_string<char, Traits>& text)
{
    s.minWidth = s.maxWidth = s.remaining();
    s >> text;
}

inline void readRest(ByteStream& s, std::vector<std::uint8_t>& bytes)
{
    s.minWidth = s.maxWidth = s.remaining();
    s >> bytes;
}

template <class Traits>
void readField(ByteStream& s, std::basic_string<char, Traits>& text, std::size_t width)
{
    s.minWidth = s.maxWidth = width;
    s >> text;
}

namespace Util {
// White space of the C locale; bytes 0x80 and above never count.
bool isSpace(char c);
template <class Str>
void rtrim(Str& text)
{
    while (!text.empty() && isSpace(text.back()))
        text.pop_back();
}
template <class Str>
void ltrim(Str& text)
{
    std::size_t n = 0;
    while (n < text.size() && isSpace(text[n]))
        ++n;
    text.erase(0, n);
}
// White space removed from the end, then from the start, in place.
inline std::string& trim(std::string& text)
{
    rtrim(text);
    ltrim(text);
    return text;
}
} // namespace Util

} // namespace oxdrv
