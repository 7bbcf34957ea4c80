#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "utils/cmdbuf.h"
#include "utils/number.h"

namespace Rvk10::FiscalPrinter::Orbek {

// The text fields of protocol 5.0 commands and answers: each field ends with ';', and a ';'
// or '~' inside a field is written with a '~' before it.
class Orbek50Fields {
public:
    // The command: its two command bytes, then the fields.
    static std::vector<std::uint8_t> command(const char code[2], const std::vector<std::string> &fields);
    // The fields of answer data: '~' takes the '~' or ';' after it into the field (before any
    // other byte it is an ordinary byte; a last '~' is dropped), and a last field without its
    // ';' counts when not empty.
    static std::vector<std::string> split(const std::uint8_t *data, std::size_t size);

    // A field of text bytes, a field of a decimal number, and a field's bytes as text.
    static Utils::CmdBuf text(const std::string &bytes);
    static Utils::CmdBuf decimal(long long value);
    static std::string string(const Utils::CmdBuf &field);
    // Answer field `index` read by the whole-text rule: its value when the field is exactly
    // one number, else 0 (also when the answer is shorter).
    static unsigned unsignedAt(const std::vector<Utils::CmdBuf> &fields, std::size_t index);
    static Utils::Number numberAt(const std::vector<Utils::CmdBuf> &fields, std::size_t index);
};

}
