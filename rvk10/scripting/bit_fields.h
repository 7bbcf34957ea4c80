#pragma once

namespace Rvk10::Scripting {

// A field of bits first to last (both included, bit 0 the least significant, positions 0 to
// 31) inside a device setting of the bit type.
class BitFields {
public:
    // The field's value; 0 when last is below first.
    static unsigned fromBitsValue(unsigned value, int first, int last);
    // Whether the value fits the field; when last is below first, whether it is 0.
    static bool ifValidBitsSettings(unsigned value, int first, int last);
    // The old value with the field's bits replaced by the value (which is not masked); when
    // last is below first nothing is cleared.
    static unsigned toBitsValue(unsigned value, unsigned old, int first, int last);
};

}
