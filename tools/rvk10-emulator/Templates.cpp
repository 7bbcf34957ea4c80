#include "Templates.h"

#include <fstream>
#include <iterator>

namespace {

constexpr size_t MAX_TEXT = 1 << 20;

// The templates' hash as the register reports it: FNV-1a, eight bytes.
Bytes hashOf(const Bytes& text)
{
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : text) h = (h ^ b) * 1099511628211ull;
    Bytes out;
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(h >> (8 * i)));
    return out;
}

} // namespace

std::optional<FiscalAnswer> Templates::command(uint8_t c1, const FieldList& f) const
{
    if (!text || (c1 != '1' && c1 != '3')) return std::nullopt;
    if (c1 == '1') {
        if (!f.empty()) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
        return FiscalAnswer::fields(std::vector<Bytes>{Fields::bytes("templates"), hashOf(*text)});
    }
    long offset = 0, size = 0;
    if (f.size() != 2 || !Fields::number(f[0], offset, 0, 1L << 30) || !Fields::number(f[1], size, 1, BLOCK))
        return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
    const size_t from = std::min(static_cast<size_t>(offset), text->size());
    const size_t to = std::min(from + static_cast<size_t>(size), text->size());
    return FiscalAnswer::fields(std::vector<Bytes>{Bytes(text->begin() + static_cast<long>(from), text->begin() + static_cast<long>(to))});
}

std::optional<std::string> Templates::control(const std::vector<std::string>& w)
{
    if (w[0] != "template") return std::nullopt;
    if (w.size() != 2) return std::string("ERR usage: template FILE|off");
    if (w[1] == "off") {
        text.reset();
        return std::string("OK");
    }
    std::ifstream in(w[1], std::ios::binary);
    if (!in) return "ERR cannot read " + w[1];
    Bytes content;
    std::istreambuf_iterator<char> it(in), end;
    for (; it != end && content.size() <= MAX_TEXT; ++it) content.push_back(static_cast<uint8_t>(*it));
    if (content.size() > MAX_TEXT) return std::string("ERR the templates are larger than 1 MiB");
    text = std::move(content);
    return "OK " + std::to_string(text->size());
}
