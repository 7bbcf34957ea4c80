/*
 * Reads a command's arguments by moving one position forward through a byte buffer, so the order
 * of the calls must follow the command's layout.
 */
#include "Request.h"

namespace emu {

uint64_t Request::number(int n)
{
    // Comparing with what is left keeps m_pos within m_size.
    if (remaining() < static_cast<size_t>(n))
        throw CommandError{err::BadParams};
    uint64_t v = getLe(m_data + m_pos, n);
    m_pos += static_cast<size_t>(n);
    return v;
}

Bytes Request::bytes(size_t n)
{
    if (remaining() < n)
        throw CommandError{err::BadParams};
    Bytes out(m_data + m_pos, m_data + m_pos + n);
    m_pos += n;
    return out;
}

Bytes Request::rest() { return bytes(remaining()); }

void Request::end() const
{
    if (m_pos != m_size)
        throw CommandError{err::BadParams};
}

} // namespace emu
