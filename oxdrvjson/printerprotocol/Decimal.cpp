#include "printerprotocol/Decimal.h"

#include <charconv>
#include <cmath>
#include <string>

namespace oxdrv {

std::optional<std::int64_t> Decimal::fromText(std::string_view text, int scale)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Mantissa digits and a decimal exponent (1.5e3 is allowed).
    std::string digits;
    int pointShift = 0;
    bool point = false, anyDigit = false;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits.push_back(c);
            anyDigit = true;
            if (point)
                ++pointShift;
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    int exponent = 0;
    if (i < text.size()) {
        if (text[i] != 'e' && text[i] != 'E')
            return std::nullopt;
        // The exponent's own sign: "1e+05" (how doubles are written) and "1e-3".
        auto rest = text.substr(i + 1);
        if (!rest.empty() && rest.front() == '+')
            rest.remove_prefix(1);
        const auto parsed = std::from_chars(rest.data(), rest.data() + rest.size(), exponent);
        if (rest.empty() || rest.front() == '+' || parsed.ec != std::errc() || parsed.ptr != rest.data() + rest.size())
            return std::nullopt;
        // Far beyond any sum or quantity: out of range (and no shift overflows).
        if (exponent > 64 || exponent < -64)
            return exponent > 0 ? std::nullopt : std::optional<std::int64_t>(0);
    }
    // value = digits * 10^(exponent - pointShift); wanted: value * 10^scale.
    const long shift = static_cast<long>(exponent) - pointShift + scale;
    std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 0;
    digits.erase(0, first);
    if (shift >= 0) {
        if (digits.size() + static_cast<std::size_t>(shift) > 19)
            return std::nullopt;
        digits.append(static_cast<std::size_t>(shift), '0');
    } else {
        const std::size_t drop = static_cast<std::size_t>(-shift);
        bool roundUp = false;
        if (drop > digits.size()) {
            digits = "0";
        } else {
            roundUp = digits[digits.size() - drop] >= '5';
            digits.erase(digits.size() - drop);
            if (digits.empty())
                digits = "0";
        }
        if (digits.size() > 19)
            return std::nullopt;
        std::uint64_t v = std::stoull(digits);
        if (roundUp)
            ++v;
        if (v > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    }
    const std::uint64_t v = std::stoull(digits);
    if (v > static_cast<std::uint64_t>(INT64_MAX))
        return std::nullopt;
    return negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
}

std::optional<std::int64_t> Decimal::fromDouble(double value, int scale)
{
    if (!std::isfinite(value))
        return std::nullopt;
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    if (result.ec != std::errc())
        return std::nullopt;
    return fromText(std::string_view(text, static_cast<std::size_t>(result.ptr - text)), scale);
}

} // namespace oxdrv
