#pragma once

#include <exception>
#include <string>

namespace Rvk10::Utils {

// A standard exception with a message fixed at construction (narrow UTF-8), the shared
// holder of the transport layers' exceptions. Nothing catches it as such: each failure is
// caught by its own class.
class MessageException : public std::exception {
public:
    explicit MessageException(std::string message) : m_message(std::move(message)) {}
    const char *what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

}
