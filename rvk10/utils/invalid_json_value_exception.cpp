#include "utils/invalid_json_value_exception.h"

#include "utils/string_utils.h"

namespace Rvk10::Utils {

InvalidJsonValueException::InvalidJsonValueException(const std::wstring &path, const std::wstring &value)
    : JsonException(StringUtils::format("Некорректное значение %s [%s]",
                                        Encodings::to_char(path, Encodings::UTF8).c_str(),
                                        Encodings::to_char(value, Encodings::UTF8).c_str()),
                    path),
      m_value(value)
{
}

}
