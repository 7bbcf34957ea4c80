#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Rvk10::FiscalPrinter::Orbek {

// The text fields of protocol 5.0 commands and answers: each field ends with ';', and a ';'
// or '~' inside a field is written with a '~' before it.
class Orbek50Fields {
public:
    // The command: its two command bytes, then the fields.
    static std::vector<std::uint8_t> command(const char code[2], const std::vector<std::string> &fields);
    // The fields of answer data (a last field without its ';' counts when not empty).
    static std::vector<std::string> split(const std::uint8_t *data, std::size_t size);
};

}
