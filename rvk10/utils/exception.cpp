#include "utils/exception.h"

#include "utils/encodings.h"
#include "utils/string_utils.h"

namespace Rvk10::Utils {

Exception::Exception(int code, const std::wstring &description)
    : m_code(code), m_description(description), m_extendedCode(0),
      m_message(Encodings::to_char(description, Encodings::UTF8))
{
    if (m_message.empty())
        m_message = StringUtils::format("Exception %d", code);
}

Exception::Exception(int code, int extendedCode, const std::wstring &description)
    : m_code(code), m_description(description), m_extendedCode(extendedCode),
      m_message(Encodings::to_char(description, Encodings::UTF8))
{
    if (m_message.empty())
        m_message = StringUtils::format("Exception %d (%d)", code, extendedCode);
}

Exception::~Exception() = default;

const char *Exception::what() const noexcept
{
    return m_message.c_str();
}

}
