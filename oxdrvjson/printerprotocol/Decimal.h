#pragma once
// Sums and quantities from decimal text or from doubles, as whole units of a
// scale (kopecks: scale 2; millionths of a quantity: scale 6), rounded half
// away from zero - never truncated (0.29 is 29 kopecks).

#include <cstdint>
#include <optional>
#include <string_view>

namespace oxdrv {

class Decimal {
public:
    static constexpr int kMoneyScale = 2;
    static constexpr int kQuantityScale = 6;

    // Text such as "12", "-0.5", "1.005", "3,14"; empty for anything else or
    // a value beyond the 64-bit range.
    static std::optional<std::int64_t> fromText(std::string_view text, int scale);
    // A double read as the shortest decimal text that gives it back, so that
    // 0.29 counts as 0.29 and not as 0.28999999999999998.
    static std::optional<std::int64_t> fromDouble(double value, int scale);

    static std::optional<std::int64_t> kopecks(std::string_view text) { return fromText(text, kMoneyScale); }
    static std::optional<std::int64_t> kopecks(double value) { return fromDouble(value, kMoneyScale); }
    static std::optional<std::int64_t> millionths(std::string_view text) { return fromText(text, kQuantityScale); }
    static std::optional<std::int64_t> millionths(double value) { return fromDouble(value, kQuantityScale); }
};

} // namespace oxdrv
