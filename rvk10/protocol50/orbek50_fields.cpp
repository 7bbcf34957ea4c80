#include "protocol50/orbek50_fields.h"

namespace Rvk10::FiscalPrinter::Orbek {

std::vector<std::uint8_t> Orbek50Fields::command(const char code[2], const std::vector<std::string> &fields)
{
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(code[0]), static_cast<std::uint8_t>(code[1])};
    for (const std::string &field : fields) {
        for (char c : field) {
            if (c == ';' || c == '~')
                bytes.push_back('~');
            bytes.push_back(static_cast<std::uint8_t>(c));
        }
        bytes.push_back(';');
    }
    return bytes;
}

std::vector<std::string> Orbek50Fields::split(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::string> fields;
    std::string field;
    bool escaped = false;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (escaped) {
            field.push_back(c);
            escaped = false;
        } else if (c == '~') {
            escaped = true;
        } else if (c == ';') {
            fields.push_back(field);
            field.clear();
        } else {
            field.push_back(c);
        }
    }
    if (!field.empty())
        fields.push_back(field);
    return fields;
}

}
