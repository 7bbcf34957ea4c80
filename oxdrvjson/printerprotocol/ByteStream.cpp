#include "printerprotocol/ByteStream.h"

#include <algorithm>
#include <cstring>

namespace oxdrv {

ByteStream::ByteStream(std::size_t size) : buffer(size, 0), target(&buffer) {}

void ByteStream::throwPositionError()
{
    throw Exception(errc::ProtocolError, "ByteStream data position > command end position");
}

void ByteStream::throwSizeError()
{
    throw OutOfRangeException("ByteStream logical data size < buffer for output");
}

ByteStream& operator<<(ByteStream& s, const BSOutputPos& position)
{
    if (position.value > s.endPos)
        ByteStream::throwPositionError();
    s.outputPos = static_cast<std::size_t>(position.value);
    return s;
}

ByteStream& operator<<(ByteStream& s, const BSEndPos& position)
{
    if (position.value < s.outputPos)
        ByteStream::throwPositionError();
    s.endPos = static_cast<std::size_t>(position.value);
    return s;
}

ByteStream& operator>>(ByteStream& s, std::vector<std::uint8_t>& bytes)
{
    bytes.resize(s.minWidth, 0);
    oxtools::MutableBuffer block{bytes.data(), bytes.size()};
    return s >> block;
}

bool Util::isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace oxdrv
