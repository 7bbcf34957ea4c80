#pragma once

#include <exception>
#include <string>

namespace Rvk10::Utils {

// The failure of every layer of the driver: a librvk_error code, an optional extended code
// (the register's own error number) and a description; an empty description stands for the
// error table's text of the code.
class Exception : public std::exception {
public:
    Exception(int code, const std::wstring &description);
    Exception(int code, int extendedCode, const std::wstring &description);
    ~Exception() override;

    const char *what() const noexcept override;
    int code() const { return m_code; }
    int extendedCode() const { return m_extendedCode; }
    std::wstring description() const { return m_description; }

private:
    int m_code;
    std::wstring m_description;
    int m_extendedCode;
    std::string m_message;
};

}
