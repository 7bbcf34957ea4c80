/*
 * Keeps decimal amounts as integers scaled by a power of ten and converts them to and from text.
 * fixed() builds on format() by putting back the zeros it drops.
 */
#include "Decimal.h"

namespace Decimal {

bool parse(const std::string& text, int scale, int64_t& value)
{
    int64_t whole = 0;
    int64_t fraction = 0;
    int integerDigits = 0;
    int fractionDigits = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // With scale 2 this allows 16 integer digits, so whole * unit + fraction stays below
        // 10^18.
        if (++integerDigits > 18 - scale) return false;  // the value stays far inside 64 bits
        whole = whole * 10 + (text[i] - '0');
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (fractionDigits < scale) {
                fraction = fraction * 10 + (text[i] - '0');
            } else if (text[i] != '0') {
                return false;  // more precision than the register keeps
            }
            ++fractionDigits;
        }
        // A point needs at least one digit after it: "12." is refused, and ".5" fails below for
        // want of an integer digit.
        if (fractionDigits == 0) return false;
    }
    if (i != text.size() || integerDigits == 0) return false;
    // Brings a short fraction up to the scale: "12.3" with scale 2 turns 3 into 30, giving 1230.
    for (int d = fractionDigits; d < scale; ++d) fraction *= 10;
    int64_t unit = 1;
    for (int d = 0; d < scale; ++d) unit *= 10;
    value = whole * unit + fraction;
    return true;
}

std::string format(int64_t value, int scale)
{
    int64_t unit = 1;
    for (int d = 0; d < scale; ++d) unit *= 10;
    const bool negative = value < 0;
    // Negating as unsigned also works for the smallest int64_t, whose magnitude has no signed
    // form.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string out = (negative ? "-" : "") + std::to_string(magnitude / unit);
    std::string fraction = std::to_string(magnitude % unit);
    // The remainder has lost its leading zeros: 1005 with scale 2 leaves 5, which must become "05"
    // to give "10.05" and not "10.5".
    fraction.insert(0, static_cast<size_t>(scale) - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) out += "." + fraction;
    return out;
}

std::string fixed(int64_t value, int scale)
{
    std::string text = format(value, scale);
    size_t point = text.find('.');
    size_t have = point == std::string::npos ? 0 : text.size() - point - 1;
    if (point == std::string::npos && scale > 0) text += '.';
    text.append(static_cast<size_t>(scale) - have, '0');
    return text;
}

int64_t mulDiv(int64_t a, int64_t b, int64_t divisor)
{
    // The product may exceed 64 bits, but the quotient has to fit. 1500000 * 333 / 1000000 is
    // 499.5 and gives 500.
    const __int128 product = static_cast<__int128>(a) * b;
    return static_cast<int64_t>((product + divisor / 2) / divisor);
}

} // namespace Decimal
