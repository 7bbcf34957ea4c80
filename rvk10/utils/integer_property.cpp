#include "utils/integer_property.h"

#include <charconv>

namespace Rvk10::Utils {

IntegerProperty::IntegerProperty(int id, std::uint32_t value, bool printable, bool user)
    : Property(id, printable, user), m_value(value)
{
}

std::wstring IntegerProperty::asString() const
{
    // std::to_wstring goes through a wide printf.
    char text[24];
    const char *end = std::to_chars(text, text + sizeof text, m_value).ptr;
    return std::wstring(static_cast<const char *>(text), end);
}

Property *IntegerProperty::copy() const
{
    return new IntegerProperty(id(), m_value, isPrintable(), isUser());
}

CmdBuf IntegerProperty::byteForm() const
{
    return numberToArray(Number(m_value), false);
}

}
