#include "printerprotocol/Exception.h"

#include "messages/Localizer.h"

namespace oxdrv {

Exception::Exception(int code, const char* text) : code_(code), message_(text ? text : "") {}

Exception::~Exception() = default;

const char* Exception::what() const noexcept
{
    return message_.c_str();
}

BadCommandResultException::BadCommandResultException(ErrorCode code)
    : Exception(code, Localizer::getErrorMessage(code, Localizer::currentLang()))
{
}

BadCommandResultException::BadCommandResultException(ErrorCode code, const std::string& text)
    : Exception(code, text.c_str())
{
}

const char* BadCommandResultException::what() const noexcept
{
    return message_.c_str();
}

OutOfRangeException::OutOfRangeException(const std::string& text) : BadCommandResultException(errc::OutOfRange, text) {}

LogicException::LogicException(LogicError error, const char* text) : Exception(static_cast<int>(error), text) {}

} // namespace oxdrv
