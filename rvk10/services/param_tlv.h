#pragma once

#include <cstdint>
#include <vector>

#include "utils/cmdbuf.h"

namespace Rvk10::FiscalPrinter::Orbek {

// One item of the parameter block of the device's scripts: tag and value length (two bytes
// each, little-endian), then the value. A block is a plain run of items.
class ParamTLV {
public:
    ParamTLV(std::uint16_t tag, const Utils::CmdBuf &value) : m_tag(tag), m_value(value) {}

    std::uint16_t tag() const { return m_tag; }
    const Utils::CmdBuf &value() const { return m_value; }
    Utils::CmdBuf encode() const;
    // The items of a block; a value cut by the block's end is shorter, a head cut by it is
    // error 6 (nothing past the block is read).
    static std::vector<ParamTLV> decode(const Utils::CmdBuf &block);

private:
    std::uint16_t m_tag;
    Utils::CmdBuf m_value;
};

}
