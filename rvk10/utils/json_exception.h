#pragma once

#include <exception>
#include <string>

namespace Rvk10::Utils {

// Base of the faults found while reading a JSON document: a message and the path of the
// member concerned; no error code (whoever reads JSON for a driver method converts them).
class JsonException : public std::exception {
public:
    JsonException(const std::string &message, const std::wstring &path);
    ~JsonException() override;

    const char *what() const noexcept override;
    std::wstring path() const { return m_path; }

private:
    std::string m_message;
    std::wstring m_path;
};

}
