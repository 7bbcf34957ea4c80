#include "utils/double_property.h"

#include <cmath>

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
    // A number's text is ASCII: widened as it stands.
    const std::string text = Number::fromDouble(m_value).toString();
    return std::wstring(text.begin(), text.end());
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
