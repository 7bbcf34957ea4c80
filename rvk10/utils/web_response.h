#pragma once

#include <string>

namespace Rvk10::Web {

// The answer of one HTTP post: its status code (-1: no answer) and body.
class Response {
public:
    Response() = default;
    Response(int code, const std::string &body) : m_code(code), m_body(body) {}

    int code() const { return m_code; }
    const std::string &body() const { return m_body; }

private:
    int m_code = -1;
    std::string m_body;
};

}
