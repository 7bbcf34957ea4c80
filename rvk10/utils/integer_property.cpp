#include "utils/integer_property.h"

namespace Rvk10::Utils {

IntegerProperty::IntegerProperty(int id, std::uint32_t value, bool printable, bool user)
    : Property(id, printable, user), m_value(value)
{
}

std::wstring IntegerProperty::asString() const
{
    return std::to_wstring(m_value);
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
