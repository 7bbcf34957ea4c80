#include "utils/json_exception.h"

namespace Rvk10::Utils {

JsonException::JsonException(const std::string &message, const std::wstring &path) : m_message(message), m_path(path) {}

JsonException::~JsonException() = default;

const char *JsonException::what() const noexcept
{
    return m_message.c_str();
}

}
