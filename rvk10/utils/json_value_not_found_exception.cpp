#include "utils/json_value_not_found_exception.h"

#include "utils/string_utils.h"

namespace Rvk10::Utils {

JsonValueNotFoundException::JsonValueNotFoundException(const std::wstring &path)
    : JsonException(StringUtils::format("Значение %s не указано", Encodings::to_char(path, Encodings::UTF8).c_str()), path)
{
}

}
