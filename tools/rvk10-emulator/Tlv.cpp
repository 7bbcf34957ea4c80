#include "Tlv.h"

namespace Tlv {

bool parse(const Bytes& data, std::vector<Record>& records)
{
    records.clear();
    size_t at = 0;
    while (at < data.size()) {
        if (data.size() - at < 4) return false;
        const uint16_t tag = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
        const size_t length = static_cast<size_t>(data[at + 2] | data[at + 3] << 8);
        at += 4;
        if (data.size() - at < length) return false;
        records.push_back({tag, Bytes(data.begin() + at, data.begin() + at + length)});
        at += length;
    }
    return true;
}

Bytes encode(uint16_t tag, const Bytes& value)
{
    Bytes out{static_cast<uint8_t>(tag & 0xFF), static_cast<uint8_t>(tag >> 8),
              static_cast<uint8_t>(value.size() & 0xFF), static_cast<uint8_t>(value.size() >> 8)};
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

bool money(const Bytes& value, int64_t& kopecks)
{
    if (value.empty() || value.size() > 6) return false;
    kopecks = 0;
    for (size_t i = value.size(); i-- > 0;) kopecks = kopecks << 8 | value[i];
    return true;
}

} // namespace Tlv
