#pragma once

#include "utils/json_exception.h"

namespace Rvk10::Utils {

// A member cannot be read as the asked type.
class InvalidJsonValueTypeException : public JsonException {
public:
    explicit InvalidJsonValueTypeException(const std::wstring &path);
};

}
