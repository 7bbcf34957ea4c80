#include "utils/number_utils.h"

#include "utils/string_conversions.h"

namespace Rvk10::Utils {

bool NumberUtils::HostBigEndian()
{
    const std::uint16_t probe = 1;
    return *reinterpret_cast<const unsigned char *>(&probe) == 0;
}

static bool sameAsHost(int byteOrder)
{
    return (byteOrder == 2) == NumberUtils::HostBigEndian();
}

std::uint32_t NumberUtils::fromHostOrder(std::uint32_t value, int byteOrder)
{
    return sameAsHost(byteOrder) ? value : __builtin_bswap32(value);
}

std::uint16_t NumberUtils::fromHostOrder(std::uint16_t value, int byteOrder)
{
    return sameAsHost(byteOrder) ? value : __builtin_bswap16(value);
}

std::uint32_t NumberUtils::fromHostOrder(std::uint64_t value, int byteOrder)
{
    return fromHostOrder(static_cast<std::uint32_t>(value & 0xFFFFFFFFu), byteOrder);
}

unsigned long long NumberUtils::as_int(const unsigned char *data, int count)
{
    unsigned long long value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | data[i];
    return value;
}

void NumberUtils::as_bytes(unsigned char *data, int count, unsigned long long value)
{
    for (int i = count - 1; i >= 0; --i) {
        data[i] = static_cast<unsigned char>(value & 0xFF);
        value = count - i < 8 ? value >> 8 : 0;
    }
}

unsigned long long NumberUtils::bcd_to_int(unsigned long long packed)
{
    unsigned long long value = 0;
    unsigned long long scale = 1;
    for (int k = 0; k < 16; ++k) {
        value += ((packed >> (4 * k)) & 0x0F) * scale;
        scale *= 10;
    }
    return value;
}

unsigned long long NumberUtils::int_to_bcd(unsigned long long value)
{
    // Digits beyond the sixteenth do not fit in the packed form and are dropped.
    unsigned long long packed = 0;
    for (int k = 0; k < 16 && value != 0; ++k) {
        packed |= (value % 10) << (4 * k);
        value /= 10;
    }
    return packed;
}

void NumberUtils::int_to_bcd_bytes(unsigned char *data, int count, unsigned long long value)
{
    as_bytes(data, count, int_to_bcd(value));
}

unsigned long long NumberUtils::bcd_bytes_to_int(const unsigned char *data, int count)
{
    return bcd_to_int(as_int(data, count));
}

Number NumberUtils::bcd_bytes_to_number(const unsigned char *data, int count)
{
    return Number(bcd_bytes_to_int(data, count));
}

unsigned long long NumberUtils::numberToUInt64(const Number &number)
{
    const std::string text = number.toString();
    if (text.empty() || text[0] == '-')
        return 0;
    return StringUtils::fromString<unsigned long long>(text);
}

}
