#include "utils/property.h"

#include <cstring>

namespace Rvk10::Utils {

int Property::asArray(unsigned char *buffer, int size) const
{
    const CmdBuf bytes = byteForm();
    if (buffer && size > 0 && !bytes.empty())
        std::memcpy(buffer, bytes.constData(), std::min(static_cast<std::size_t>(size), bytes.size()));
    return static_cast<int>(bytes.size());
}

CmdBuf Property::asArray() const
{
    return byteForm();
}

CmdBuf Property::asArrayWithEncoding(Encodings::Encoding) const
{
    return asArray();
}

Number Property::asNumber() const
{
    return Number::fromString(Encodings::to_char(asString(), Encodings::UTF8));
}

Number Property::asMoney() const
{
    return asNumber().round(2);
}

std::wstring Property::printableText() const
{
    return asString();
}

CmdBuf Property::numberToArray(const Number &number, bool withScale)
{
    const Number value = number.normalize();
    std::uint64_t integer;
    CmdBuf bytes;
    if (value.isInteger() && !withScale) {
        integer = value.toUInt64();
    } else {
        const int scale = value.exponent() < 0 ? -value.exponent() : 0;
        bytes.push_back(static_cast<unsigned char>(scale));
        integer = (value * Number(10).pow(scale)).toUInt64();
    }
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<unsigned char>((integer >> (8 * i)) & 0xFF));
    std::size_t length = bytes.size();
    while (length > 0 && bytes.constData()[length - 1] == 0)
        --length;
    bytes.resize(length);
    if (bytes.empty())
        bytes.push_back(0);
    return bytes;
}

}
