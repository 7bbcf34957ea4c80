#pragma once

#include <cstdint>
#include <vector>

#include "utils/cmdbuf.h"

namespace Rvk10::Utils {

// One fiscal attribute: tag (2 bytes LE), length (2 bytes LE), value. Encoding brings a few
// tags' values to their fixed widths; decoding takes whole TLVs only.
class TLV {
public:
    TLV(std::uint16_t tag, const CmdBuf &value) : m_tag(tag), m_value(value) {}

    std::uint16_t tag() const { return m_tag; }
    const CmdBuf &value() const { return m_value; }
    // The wire form; a value longer than 65535 bytes is refused (std::length_error).
    CmdBuf encode() const;

    static std::vector<TLV> decode(const CmdBuf &buffer);
    static CmdBuf fromTLVs(const std::vector<TLV> &list);

private:
    std::uint16_t m_tag;
    CmdBuf m_value;
};

}
