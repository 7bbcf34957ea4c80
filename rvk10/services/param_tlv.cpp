#include "services/param_tlv.h"

#include "librvk10.h"
#include "utils/exception.h"

namespace Rvk10::FiscalPrinter::Orbek {

Utils::CmdBuf ParamTLV::encode() const
{
    Utils::CmdBuf bytes;
    bytes.push_back(static_cast<unsigned char>(m_tag & 0xFF));
    bytes.push_back(static_cast<unsigned char>(m_tag >> 8));
    bytes.push_back(static_cast<unsigned char>(m_value.size() & 0xFF));
    bytes.push_back(static_cast<unsigned char>((m_value.size() >> 8) & 0xFF));
    bytes.append(m_value);
    return bytes;
}

std::vector<ParamTLV> ParamTLV::decode(const Utils::CmdBuf &block)
{
    std::vector<ParamTLV> items;
    std::size_t offset = 0;
    while (offset < block.size()) {
        if (block.size() - offset < 4)
            throw Utils::Exception(LIBRVK_ERROR_INTERNAL, L"");
        const unsigned char *head = block.constData() + offset;
        const std::uint16_t tag = static_cast<std::uint16_t>(head[0] | (head[1] << 8));
        const std::size_t length = head[2] | (head[3] << 8);
        offset += 4;
        items.emplace_back(tag, block.mid(offset, length));
        offset += length;
    }
    return items;
}

}
