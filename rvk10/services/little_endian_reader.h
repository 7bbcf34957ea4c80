#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "utils/cmdbuf.h"
#include "utils/exception.h"

namespace Rvk10::FiscalPrinter::Orbek {

// Little-endian fields of a device answer or record. A field that does not lie wholly inside
// the bytes throws the driver error the reader was made with, so nothing past the end is read.
class LittleEndianReader {
public:
    LittleEndianReader(const unsigned char *data, std::size_t length, int errorCode, std::wstring errorText = {})
        : m_data(data), m_length(length), m_errorCode(errorCode), m_errorText(std::move(errorText))
    {
    }

    std::size_t length() const { return m_length; }
    unsigned char u8(std::size_t offset) const { return at(offset, 1)[0]; }
    std::uint16_t u16(std::size_t offset) const { return static_cast<std::uint16_t>(value(offset, 2)); }
    std::uint32_t u32(std::size_t offset) const { return static_cast<std::uint32_t>(value(offset, 4)); }
    std::uint64_t u64(std::size_t offset) const { return value(offset, 8); }
    // The unsigned value of `count` (at most 8) bytes at `offset`.
    std::uint64_t value(std::size_t offset, std::size_t count) const
    {
        const unsigned char *p = at(offset, count);
        std::uint64_t result = 0;
        for (std::size_t i = count; i-- > 0;)
            result = (result << 8) | p[i];
        return result;
    }
    Utils::CmdBuf bytes(std::size_t offset, std::size_t count) const { return Utils::CmdBuf(at(offset, count), count); }

protected:
    const unsigned char *at(std::size_t offset, std::size_t count) const
    {
        if (offset > m_length || count > m_length - offset)
            throw Utils::Exception(m_errorCode, m_errorText);
        return m_data + offset;
    }

private:
    const unsigned char *m_data;
    std::size_t m_length;
    int m_errorCode;
    std::wstring m_errorText;
};

}
