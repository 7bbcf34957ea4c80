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

ByteStream& operator<<(ByteStream& s, const oxtools::ConstBuffer& block)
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

ByteStream& operator>>(ByteStream& s, oxtools::MutableBuffer& block)
{
    if (s.remaining() < block.size)
        ByteStream::throwSizeError();
    if (block.size)
        std::memcpy(block.data, s.data() + s.outputPos, block.size);
    s.outputPos += block.size;
    return s;
}

ByteStream& operator>>(ByteStream& s, oxtools::MutableBuffer&& block)
{
    return s >> block;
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
