// Exact decimal amounts of the register: money in kopecks (scale 2) and
// quantities in millionths (scale 6), never binary floating point.
#pragma once

#include <cstdint>
#include <string>

namespace Decimal {

constexpr int MONEY = 2;
constexpr int QUANTITY = 6;
// The largest amount the fiscal storage keeps (six bytes of kopecks) and the largest quantity.
constexpr int64_t MONEY_LIMIT = (int64_t(1) << 48) - 1;
constexpr int64_t QUANTITY_LIMIT = int64_t(99999999) * 1000000;

// "12", "12.3", "12.30", "0.005" (scale 3) -> integer of the given scale. Digits
// beyond the scale are taken only when they are zeros; a sign, blanks, an empty
// text, a comma or more than 18 - scale integer digits give false.
bool parse(const std::string& text, int scale, int64_t& value);
// The value's text with trailing fractional zeros dropped: 1230 (scale 2) -> "12.3", 500 -> "5".
std::string format(int64_t value, int scale);
// The value with exactly `scale` fractional digits: 10050 (scale 2) -> "100.50".
std::string fixed(int64_t value, int scale);
// a * b / divisor rounded half up (non-negative operands).
int64_t mulDiv(int64_t a, int64_t b, int64_t divisor);

} // namespace Decimal
