#include "utils/invalid_json_value_type_exception.h"

#include "utils/string_utils.h"

namespace Rvk10::Utils {

InvalidJsonValueTypeException::InvalidJsonValueTypeException(const std::wstring &path)
    : JsonException(StringUtils::format("Некорректный тип %s", Encodings::to_char(path, Encodings::UTF8).c_str()), path)
{
}

}
