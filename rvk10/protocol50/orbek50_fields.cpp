#include "protocol50/orbek50_fields.h"

#include <sstream>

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
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == ';') {
            fields.push_back(field);
            field.clear();
        } else if (c == '~' && i + 1 < size && (data[i + 1] == '~' || data[i + 1] == ';')) {
            field.push_back(static_cast<char>(data[++i]));
        } else if (c == '~' && i + 1 == size) {
            // A lone '~' at the very end escapes nothing.
        } else {
            field.push_back(c);
        }
    }
    if (!field.empty())
        fields.push_back(field);
    return fields;
}

Utils::CmdBuf Orbek50Fields::text(const std::string &bytes)
{
    return Utils::CmdBuf(bytes.data(), bytes.size());
}

Utils::CmdBuf Orbek50Fields::decimal(long long value)
{
    return text(std::to_string(value));
}

std::string Orbek50Fields::string(const Utils::CmdBuf &field)
{
    return std::string(reinterpret_cast<const char *>(field.constData()), field.size());
}

unsigned Orbek50Fields::unsignedAt(const std::vector<Utils::CmdBuf> &fields, std::size_t index)
{
    if (index >= fields.size())
        return 0;
    const std::string value = string(fields[index]);
    if (value.find_first_of("+-") != std::string::npos)
        return 0;
    std::istringstream stream(value);
    unsigned number = 0;
    stream >> number;
    return !stream.fail() && stream.eof() ? number : 0;
}

Utils::Number Orbek50Fields::numberAt(const std::vector<Utils::CmdBuf> &fields, std::size_t index)
{
    if (index >= fields.size())
        return Utils::Number(0);
    bool ok = false;
    const Utils::Number value = Utils::Number::fromString(string(fields[index]), &ok);
    return ok ? value : Utils::Number(0);
}

}
