#include "utils/command_result_property.h"

#include "utils/string_conversions.h"

namespace Rvk10::Utils {

std::wstring CommandResultProperty::asString() const
{
    return bytes().asString(Encodings::CP866);
}

std::uint32_t CommandResultProperty::asInteger() const
{
    return StringUtils::fromWString<std::uint32_t>(asString());
}

std::int64_t CommandResultProperty::asTime_t() const
{
    return StringUtils::fromWString<std::int64_t>(asString());
}

double CommandResultProperty::asDouble() const
{
    const Number number = Number::fromString(Encodings::to_char(asString(), Encodings::UTF8));
    return number.isNull() ? 0.0 : number.toDouble();
}

}
