#pragma once
// The driver's exception family: every exception carries a code of the
// ErrorCode space (or a LogicError) and a ready text.

#include "printerprotocol/ErrorCode.h"

#include <exception>
#include <string>

namespace oxdrv {

class Exception : public std::exception {
public:
    Exception(int code, const char* text);
    ~Exception() override;
    const char* what() const noexcept override;
    int code() const noexcept { return code_; }

protected:
    int code_;
    std::string message_;
};

// A command the register refused, or a driver failure with a result code.
class BadCommandResultException : public Exception {
public:
    explicit BadCommandResultException(ErrorCode code);
    BadCommandResultException(ErrorCode code, const std::string& text);
    const char* what() const noexcept override;
};

class OutOfRangeException : public BadCommandResultException {
public:
    explicit OutOfRangeException(const std::string& text);
};

class LogicException : public Exception {
public:
    LogicException(LogicError error, const char* text);
};

} // namespace oxdrv
