#pragma once

#include <cstdint>

#include "utils/number.h"

namespace Rvk10::Utils {

// Byte-order and packed-BCD conversions of the device protocols (big-endian: the first byte
// is the most significant).
class NumberUtils {
public:
    static bool HostBigEndian();
    // The value in byte order 1 (little-endian) or 2 (big-endian): unchanged when that is the
    // host's order, else with its bytes reversed. The 64-bit form keeps the low 32 bits.
    static std::uint32_t fromHostOrder(std::uint32_t value, int byteOrder);
    static std::uint16_t fromHostOrder(std::uint16_t value, int byteOrder);
    static std::uint32_t fromHostOrder(std::uint64_t value, int byteOrder);
    static unsigned long long as_int(const unsigned char *data, int count);
    static void as_bytes(unsigned char *data, int count, unsigned long long value);
    static unsigned long long bcd_to_int(unsigned long long packed);
    static unsigned long long int_to_bcd(unsigned long long value);
    static void int_to_bcd_bytes(unsigned char *data, int count, unsigned long long value);
    static unsigned long long bcd_bytes_to_int(const unsigned char *data, int count);
    static Number bcd_bytes_to_number(const unsigned char *data, int count);
    static unsigned long long numberToUInt64(const Number &number);
};

}
