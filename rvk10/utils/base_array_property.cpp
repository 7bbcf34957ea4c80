#include "utils/base_array_property.h"

#include "utils/string_utils.h"

namespace Rvk10::Utils {

BaseArrayProperty::BaseArrayProperty(int id, const unsigned char *data, int count, bool printable, bool user)
    : Property(id, printable, user), m_bytes(data, data && count > 0 ? static_cast<std::size_t>(count) : 0)
{
}

BaseArrayProperty::BaseArrayProperty(int id, const CmdBuf &bytes, bool printable, bool user)
    : Property(id, printable, user), m_bytes(bytes)
{
}

std::uint64_t BaseArrayProperty::littleEndian(std::size_t count) const
{
    std::uint64_t value = 0;
    const std::size_t n = std::min(count, m_bytes.size());
    for (std::size_t i = 0; i < n; ++i)
        value |= static_cast<std::uint64_t>(m_bytes.constData()[i]) << (8 * i);
    return value;
}

std::uint32_t BaseArrayProperty::asInteger() const
{
    return static_cast<std::uint32_t>(littleEndian(4));
}

std::int64_t BaseArrayProperty::asTime_t() const
{
    return static_cast<std::int64_t>(littleEndian(8));
}

double BaseArrayProperty::asDouble() const
{
    if (m_bytes.size() < 2)
        return 0.0;
    const int scale = m_bytes.constData()[0];
    std::uint64_t mantissa = 0;
    for (std::size_t i = 1; i < m_bytes.size() && i <= 8; ++i)
        mantissa |= static_cast<std::uint64_t>(m_bytes.constData()[i]) << (8 * (i - 1));
    Number value(static_cast<unsigned long long>(mantissa));
    if (scale != 0)
        value = value / Number(10).pow(scale);
    return value.toDouble();
}

std::wstring BaseArrayProperty::hexText(std::size_t limit) const
{
    return StringUtils::arrayToString(m_bytes.constData(), std::min(limit, m_bytes.size()), L" ");
}

std::wstring BaseArrayProperty::asString() const
{
    return hexText(m_bytes.size());
}

std::wstring BaseArrayProperty::printableText() const
{
    std::wstring text = hexText(128);
    if (m_bytes.size() > 128)
        text += L" ...";
    return text;
}

}
