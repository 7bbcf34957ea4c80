#include "utils/tlv.h"

#include <stdexcept>

namespace Rvk10::Utils {

namespace {

void padValue(CmdBuf &value, std::size_t length, unsigned char fill)
{
    while (value.size() < length)
        value.push_back(fill);
}

}

CmdBuf TLV::encode() const
{
    CmdBuf value = m_value;
    switch (m_tag) {
    case 1016:
    case 1017:
    case 1018:
    case 1203:
    case 1226:
    case 1228:
        padValue(value, 12, 0x20);
        break;
    case 1230:
    case 1244:
        padValue(value, 3, 0x20);
        break;
    case 1205:
    case 1290:
        padValue(value, 4, 0x00);
        break;
    case 1037:
        while (value.size() < 16)
            value.insert(0, static_cast<unsigned char>('0'));
        padValue(value, 20, 0x20);
        break;
    case 1029:
        if (!value.empty()) {
            std::uint32_t number = 0;
            for (std::size_t i = 0; i < 4 && i < value.size(); ++i)
                number |= static_cast<std::uint32_t>(value.constData()[i]) << (8 * i);
            const unsigned char codes[][2] = {{100, 1}, {105, 2}, {110, 3}, {120, 4}};
            for (const auto &code : codes)
                if (number == code[0]) {
                    value.clear();
                    value.push_back(code[1]);
                }
        }
        break;
    default:
        break;
    }
    if (value.size() > 0xFFFF)
        throw std::length_error("TLV value longer than 65535 bytes");
    CmdBuf result;
    result.push_back(static_cast<unsigned char>(m_tag & 0xFF));
    result.push_back(static_cast<unsigned char>(m_tag >> 8));
    result.push_back(static_cast<unsigned char>(value.size() & 0xFF));
    result.push_back(static_cast<unsigned char>(value.size() >> 8));
    result.append(value);
    return result;
}

std::vector<TLV> TLV::decode(const CmdBuf &buffer)
{
    std::vector<TLV> list;
    const unsigned char *bytes = buffer.constData();
    std::size_t position = 0;
    while (position < buffer.size() && buffer.size() - position >= 4) {
        const auto tag = static_cast<std::uint16_t>(bytes[position] | (bytes[position + 1] << 8));
        const std::size_t length = bytes[position + 2] | (bytes[position + 3] << 8);
        if (buffer.size() - position - 4 < length)
            break;
        list.emplace_back(tag, CmdBuf(bytes + position + 4, length));
        position += 4 + length;
    }
    return list;
}

CmdBuf TLV::fromTLVs(const std::vector<TLV> &list)
{
    CmdBuf result;
    for (const TLV &tlv : list)
        result.append(tlv.encode());
    return result;
}

}
