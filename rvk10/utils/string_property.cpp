#include "utils/string_property.h"

#include "utils/string_utils.h"

namespace Rvk10::Utils {

StringProperty::StringProperty(int id, const std::wstring &value, bool printable, bool user)
    : Property(id, printable, user), m_value(value)
{
}

std::uint32_t StringProperty::asInteger() const
{
    return asNumber().toUInt32();
}

std::int64_t StringProperty::asTime_t() const
{
    return asNumber().toInt32();
}

double StringProperty::asDouble() const
{
    const Number number = asNumber();
    return number.isNull() ? 0.0 : number.toDouble();
}

bool StringProperty::asBool() const
{
    const Number number = asNumber();
    return number.isNull() || !number.isZero();
}

CmdBuf StringProperty::asArrayWithEncoding(Encodings::Encoding encoding) const
{
    return CmdBuf::fromString(m_value, encoding);
}

std::wstring StringProperty::printableText() const
{
    return L"\"" + m_value + L"\"";
}

Property *StringProperty::copy() const
{
    return new StringProperty(id(), m_value, isPrintable(), isUser());
}

CmdBuf StringProperty::byteForm() const
{
    return CmdBuf(StringUtils::stringToArray(m_value, L" ", nullptr));
}

}
