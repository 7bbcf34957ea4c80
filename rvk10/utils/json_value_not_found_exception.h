#pragma once

#include "utils/json_exception.h"

namespace Rvk10::Utils {

// A required member is absent (or cannot be read as the asked type).
class JsonValueNotFoundException : public JsonException {
public:
    explicit JsonValueNotFoundException(const std::wstring &path);
};

}
