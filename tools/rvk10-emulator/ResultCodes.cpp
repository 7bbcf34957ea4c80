/*
 * Accepts a lone 0 or exactly two hexadecimal bytes, first byte high, and otherwise leaves code
 * unchanged.
 */
#include "ResultCodes.h"

#include "Bytes.h"

namespace Result {

bool parse(const std::string& text, uint16_t& code)
{
    Bytes raw;
    if (text == "0") {
        code = 0;
        return true;
    }
    if (!fromHex(text, raw) || raw.size() != 2) return false;
    code = static_cast<uint16_t>(raw[0] << 8 | raw[1]);
    return true;
}

} // namespace Result
