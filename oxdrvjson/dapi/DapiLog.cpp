#include "dapi/DapiLog.h"

#include "io/Encodings.h"

namespace oxdrv::dapi::log {
namespace {

// The end of the JSON value that starts at pos (a string, number, literal,
// object or array); pos itself when nothing sensible starts there.
std::size_t valueEnd(std::string_view s, std::size_t pos)
{
    if (pos >= s.size())
        return pos;
    if (s[pos] == '"') {
        for (std::size_t i = pos + 1; i < s.size(); ++i) {
            if (s[i] == '\\')
                ++i;
            else if (s[i] == '"')
                return i + 1;
        }
        return s.size();
    }
    if (s[pos] == '{' || s[pos] == '[') {
        int depth = 0;
        bool inString = false;
        for (std::size_t i = pos; i < s.size(); ++i) {
            const char c = s[i];
            if (inString) {
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return i + 1;
            }
        }
        return s.size();
    }
    std::size_t i = pos;
    while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != ']' && s[i] != ' ' && s[i] != '\n' && s[i] != '\t' &&
           s[i] != '\r')
        ++i;
    return i;
}

// The text with every \uXXXX escape of a printable ASCII character (other
// than the quote and the backslash) written as the character itself, so that
// a key spelt with escapes ("p\u0061ssword") is the key it stands for.
std::string withPlainAsciiEscapes(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out.push_back(s[i]);
            continue;
        }
        if (s[i + 1] == 'u' && i + 5 < s.size()) {
            int code = 0;
            bool hex = true;
            for (std::size_t k = i + 2; k < i + 6 && hex; ++k) {
                const int d = oxtools::Encodings::hex_digit(s[k]);
                hex = d >= 0;
                code = code * 16 + d;
            }
            if (hex && code >= 0x20 && code <= 0x7E && code != '"' && code != '\\') {
                out.push_back(static_cast<char>(code));
                i += 5;
                continue;
            }
        }
        out.push_back(s[i]);
        out.push_back(s[++i]);
    }
    return out;
}

} // namespace

std::string maskJsonValues(std::string_view json, const std::vector<std::string_view>& keys)
{
    std::string out = json.find("\\u") == std::string_view::npos ? std::string(json) : withPlainAsciiEscapes(json);
    for (std::string_view key : keys) {
        const std::string quoted = "\"" + std::string(key) + "\"";
        std::size_t from = 0;
        for (;;) {
            const std::size_t at = out.find(quoted, from);
            if (at == std::string::npos)
                break;
            std::size_t p = at + quoted.size();
            while (p < out.size() && (out[p] == ' ' || out[p] == '\t' || out[p] == '\n' || out[p] == '\r'))
                ++p;
            if (p >= out.size() || out[p] != ':') {
                from = at + quoted.size();
                continue;
            }
            ++p;
            while (p < out.size() && (out[p] == ' ' || out[p] == '\t' || out[p] == '\n' || out[p] == '\r'))
                ++p;
            const std::size_t end = valueEnd(out, p);
            out.replace(p, end - p, "\"***\"");
            from = p + 5;
        }
    }
    return out;
}

} // namespace oxdrv::dapi::log
