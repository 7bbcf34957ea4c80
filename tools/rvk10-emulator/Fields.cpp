#include "Fields.h"

#include <cstdlib>

namespace Fields {

bool split(const Bytes& data, std::vector<Bytes>& fields)
{
    fields.clear();
    Bytes current;
    for (size_t i = 0; i < data.size(); ++i) {
        const uint8_t b = data[i];
        if (b == ';') {
            fields.push_back(std::move(current));
            current.clear();
        } else if (b == '~') {
            if (i + 1 >= data.size()) return false;
            const uint8_t next = data[i + 1];
            if (next == '~' || next == ';') {
                current.push_back(next);
                ++i;
            } else {
                current.push_back(b);  // a lone '~' stands for itself
            }
        } else {
            current.push_back(b);
        }
    }
    return current.empty();
}

Bytes join(const std::vector<Bytes>& fields)
{
    Bytes out;
    for (const Bytes& field : fields) {
        for (uint8_t b : field) {
            if (b == '~' || b == ';') out.push_back('~');
            out.push_back(b);
        }
        out.push_back(';');
    }
    return out;
}

Bytes join(const std::vector<std::string>& fields)
{
    std::vector<Bytes> raw;
    raw.reserve(fields.size());
    for (const auto& f : fields) raw.push_back(bytes(f));
    return join(raw);
}

bool number(const Bytes& field, long& value, long low, long high)
{
    const std::string digits = text(field);
    if (digits.empty() || digits.size() > 10) return false;
    char* end = nullptr;
    const long v = std::strtol(digits.c_str(), &end, 10);
    if (*end || v < low || v > high) return false;
    value = v;
    return true;
}

} // namespace Fields
