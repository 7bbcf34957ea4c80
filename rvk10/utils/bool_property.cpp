#include "utils/bool_property.h"

namespace Rvk10::Utils {

BoolProperty::BoolProperty(int id, bool value, bool printable, bool user) : Property(id, printable, user), m_value(value) {}

Property *BoolProperty::copy() const
{
    return new BoolProperty(id(), m_value, isPrintable(), isUser());
}

CmdBuf BoolProperty::byteForm() const
{
    return numberToArray(Number(m_value ? 1 : 0), false);
}

}
