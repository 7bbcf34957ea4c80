#include "scripting/bit_fields.h"

namespace Rvk10::Scripting {

namespace {

bool validPosition(int bit) { return bit >= 0 && bit <= 31; }

unsigned fieldMask(int first, int last)
{
    const int width = last - first + 1;
    return width >= 32 ? ~0u : (1u << width) - 1u;
}

}

unsigned BitFields::fromBitsValue(unsigned value, int first, int last)
{
    if (!validPosition(first) || !validPosition(last) || last < first)
        return 0;
    return (value >> first) & fieldMask(first, last);
}

bool BitFields::ifValidBitsSettings(unsigned value, int first, int last)
{
    if (!validPosition(first) || !validPosition(last) || last < first)
        return value == 0;
    return value <= fieldMask(first, last);
}

unsigned BitFields::toBitsValue(unsigned value, unsigned old, int first, int last)
{
    if (!validPosition(first))
        return old;
    if (!validPosition(last) || last < first)
        return old | (value << first);
    return (old & ~(fieldMask(first, last) << first)) | (value << first);
}

}
