#include "protocol50/orbek50_fields.h"

#include <charconv>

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
    // Decimal digits after any leading white space, up to the field's end, within the range
    // of unsigned; anything else (a sign, a trailing character, too many digits) reads as 0.
    const char *at = reinterpret_cast<const char *>(fields[index].constData());
    const char *end = at + fields[index].size();
    while (at != end && (*at == ' ' || (*at >= '\t' && *at <= '\r')))
        ++at;
    unsigned number = 0;
    const std::from_chars_result read = std::from_chars(at, end, number);
    return read.ec == std::errc() && read.ptr == end ? number : 0;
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
