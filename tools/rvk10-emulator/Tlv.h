// Tag-length-value records of fiscal attributes and device script parameters:
// tag and length as 16-bit little-endian numbers, then the value.
#pragma once

#include "Bytes.h"

namespace Tlv {

struct Record {
    uint16_t tag = 0;
    Bytes value;
};

// All records of the bytes; false when a record runs past the end.
bool parse(const Bytes& data, std::vector<Record>& records);
Bytes encode(uint16_t tag, const Bytes& value);
// The variable-length money number (hundredths, little-endian, up to six bytes).
bool money(const Bytes& value, int64_t& kopecks);

} // namespace Tlv
