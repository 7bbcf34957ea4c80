#pragma once

#include "utils/json_exception.h"

namespace Rvk10::Utils {

// A member holds a value that is not allowed there.
class InvalidJsonValueException : public JsonException {
public:
    InvalidJsonValueException(const std::wstring &path, const std::wstring &value);

    std::wstring value() const { return m_value; }

private:
    std::wstring m_value;
};

}
