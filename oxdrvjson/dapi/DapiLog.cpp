#include "dapi/DapiLog.h"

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

} // namespace

std::string maskJsonValues(std::string_view json, const std::vector<std::string_view>& keys)
{
    std::string out(json);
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
