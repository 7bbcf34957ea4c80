#include "utils/double_property.h"

#include <cmath>
#include <cstring>

namespace Rvk10::Utils {

DoubleProperty::DoubleProperty(int id, double value, bool printable, bool user) : Property(id, printable, user), m_value(value) {}

std::uint32_t DoubleProperty::asInteger() const
{
    if (!(m_value > 0))
        return 0;
    if (m_value >= 4294967295.0)
        return 4294967295U;
    return static_cast<std::uint32_t>(m_value);
}

std::int64_t DoubleProperty::asTime_t() const
{
    if (std::isnan(m_value))
        return 0;
    if (m_value >= 9223372036854775807.0)
        return INT64_MAX;
    if (m_value <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<std::int64_t>(m_value);
}

bool DoubleProperty::asBool() const
{
    return !Number::fromDouble(m_value).isZero();
}

std::wstring DoubleProperty::asString() const
{
    // Below 10^9 the number's text is the six-decimal text itself without its trailing zeros
    // (and without the point where no decimal is left), zero without a sign; the text of any
    // other value is its number's. Either is ASCII, widened as it stands.
    char text[32];
    std::size_t length = Number::sixDecimalText(m_value, text, sizeof text);
    if (length == 0) {
        const std::string number = Number::fromDouble(m_value).toString();
        return std::wstring(number.begin(), number.end());
    }
    if (std::memchr(text, '.', length)) {
        while (text[length - 1] == '0')
            --length;
        if (text[length - 1] == '.')
            --length;
    }
    if (length == 2 && text[0] == '-' && text[1] == '0')
        return L"0";
    return std::wstring(text, text + length);
}

Number DoubleProperty::asNumber() const
{
    // The number the text reads back as: the six-decimal value itself.
    return Number::fromDouble(m_value);
}

Property *DoubleProperty::copy() const
{
    return new DoubleProperty(id(), m_value, isPrintable(), isUser());
}

CmdBuf DoubleProperty::byteForm() const
{
    return numberToArray(Number::fromDouble(m_value), false);
}

}
