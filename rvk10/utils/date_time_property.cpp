#include "utils/date_time_property.h"

#include <ctime>

#include "utils/time_utils.h"

namespace Rvk10::Utils {

DateTimeProperty::DateTimeProperty(int id, std::int64_t value, bool printable, bool user)
    : Property(id, printable, user), m_value(value)
{
}

std::wstring DateTimeProperty::asString() const
{
    bool ok = false;
    const std::tm broken = TimeUtils::timeToTm(m_value, &ok);
    if (!ok)
        return {};
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, "%Y.%m.%d %H:%M:%S", &broken);
    return Encodings::to_wchar(std::string(text, length), Encodings::UTF8);
}

Property *DateTimeProperty::copy() const
{
    return new DateTimeProperty(id(), m_value, isPrintable(), isUser());
}

CmdBuf DateTimeProperty::byteForm() const
{
    const Number value = m_value >= 0 ? Number(static_cast<unsigned long long>(m_value))
                                      : -Number(0ULL - static_cast<unsigned long long>(m_value));
    return numberToArray(value, false);
}

}
