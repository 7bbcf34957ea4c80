/*
 * Does decimal arithmetic to 16 significant digits, holding a finite value as an integer
 * coefficient, a power of ten and a sign. The arithmetic operators unpack their operands into
 * digit strings, work on those, and hand the outcome to fromParts, which rounds it and applies the
 * exponent limits. Infinity and NaN are kinds of their own, sorted out before digits are touched.
 * The digit helpers return numbers without leading zeros, with zero as the empty string, and the
 * comparison of digit strings depends on that. Conversions to integers go through floor, and the
 * conversion to double goes through the text form.
 */
#include "utils/number.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "parse_double.h"

namespace Rvk10::Utils {

namespace {

constexpr std::size_t precision = 16;
constexpr long long largestExponent = 384;
constexpr long long smallestExponent = -383;
// The highest exponent that is stored: 384 - 16 + 1 = 369, at which the first digit of a full
// 16-digit coefficient stands at 10^384.
constexpr long long clampedExponent = largestExponent - static_cast<long long>(precision) + 1;
// The lowest exponent that is stored: -383 - 16 + 1 = -398. Values under 10^-383 therefore have
// fewer than 16 digits to use.
constexpr long long tinyExponent = smallestExponent - static_cast<long long>(precision) + 1;

// "007" becomes "7" and "000" becomes the empty string, the form of zero that the callers test
// with empty().
std::string stripLeadingZeros(std::string digits)
{
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? std::string() : digits.substr(first);
}

// Length decides first, so "99" is less than "100"; this holds only while neither string has
// leading zeros. Strings of equal length order as text.
int compareDigits(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a.compare(b) > 0 ? 1 : 0);
}

std::string addDigits(const std::string &a, const std::string &b)
{
    std::string result;
    int carry = 0;
    // Works from the last digit and runs on while a carry is left, so the sum may be one digit
    // longer: "95" + "7" gives 2, 0, 1, reversed to "102".
    for (std::size_t i = 0; i < a.size() || i < b.size() || carry; ++i) {
        int sum = carry;
        if (i < a.size())
            sum += a[a.size() - 1 - i] - '0';
        if (i < b.size())
            sum += b[b.size() - 1 - i] - '0';
        result.push_back(static_cast<char>('0' + sum % 10));
        carry = sum / 10;
    }
    return stripLeadingZeros(std::string(result.rbegin(), result.rend()));
}

// a - b with a >= b.
std::string subtractDigits(const std::string &a, const std::string &b)
{
    std::string result;
    int borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // A negative difference takes ten from the next place. For "100" - "1" the digits come out
        // as 9, 9, 0, and the zero in front is stripped to leave "99". If a were smaller, the last
        // borrow would be lost.
        int difference = (a[a.size() - 1 - i] - '0') - borrow - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
        borrow = difference < 0 ? 1 : 0;
        result.push_back(static_cast<char>('0' + difference + borrow * 10));
    }
    return stripLeadingZeros(std::string(result.rbegin(), result.rend()));
}

std::string multiplyDigits(const std::string &a, const std::string &b)
{
    if (a.empty() || b.empty())
        return {};
    // The product of m and n digits has at most m + n digits. Cells first gather plain sums and
    // are reduced to digits afterwards: "12" x "12" fills 0, 1, 4, 4 and gives "144".
    std::vector<int> product(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j)
            product[i + j + 1] += (a[i] - '0') * (b[j] - '0');
    // Carries move from the last cell to the first, so each cell has received its carry before it
    // is split.
    for (std::size_t k = product.size() - 1; k > 0; --k) {
        product[k - 1] += product[k] / 10;
        product[k] %= 10;
    }
    std::string result;
    for (int digit : product)
        result.push_back(static_cast<char>('0' + digit));
    return stripLeadingZeros(result);
}

// Integer division of digit strings: quotient and remainder.
void divideDigits(const std::string &numerator, const std::string &divisor, std::string &quotient, std::string &remainder)
{
    // Long division, one numerator digit at a time. The divisor must not be empty: subtracting
    // nothing would never end the inner loop, so both callers rule out a zero divisor first.
    quotient.clear();
    remainder.clear();
    for (char digit : numerator) {
        remainder = stripLeadingZeros(remainder + digit);
        int count = 0;
        // The remainder was below the divisor before the new digit came in, so at most nine
        // subtractions fit and count is one digit. For "17" by "5" the counts are 0 and 3, with
        // "2" left over.
        while (compareDigits(remainder, divisor) >= 0) {
            remainder = subtractDigits(remainder, divisor);
            ++count;
        }
        quotient.push_back(static_cast<char>('0' + count));
    }
    quotient = stripLeadingZeros(quotient);
}

// Rounds the magnitude to keep digits, half away from zero; returns the digits kept.
std::string roundDigits(const std::string &digits, std::size_t keep, long long &exponent)
{
    if (digits.size() <= keep)
        return digits;
    const std::size_t dropped = digits.size() - keep;
    // Half away from zero needs just the first dropped digit; those after it cannot change the
    // outcome.
    const bool up = digits[keep] >= '5';
    std::string result = digits.substr(0, keep);
    exponent += static_cast<long long>(dropped);
    if (up)
        result = addDigits(result, "1");
    // A carry out of the top digit makes the result one digit too long, and its last digit is then
    // 0. "9995" kept to 3 digits goes to "1000", then "100", with the exponent raised by 2 in
    // total.
    if (result.size() > keep && keep > 0) {
        result.pop_back();
        ++exponent;
    }
    return result;
}

// Rewrites a value at a lower exponent by appending zeros: 15 with exponent -1 taken to -3 becomes
// 1500. The target must not exceed the present exponent, as the difference is cast to an unsigned
// count. Zero stays the empty string.
Number::Parts alignedParts(const Number::Parts &parts, long long exponent)
{
    Number::Parts aligned = parts;
    if (!aligned.digits.empty())
        aligned.digits.append(static_cast<std::size_t>(parts.exponent - exponent), '0');
    aligned.exponent = exponent;
    return aligned;
}

Number special(Number::Kind kind, bool negative)
{
    Number::Parts parts{negative, std::string(), 0};
    Number result = Number::fromParts(parts);
    if (kind == Number::NotANumber)
        result.setNull();
    else
        result = negative ? -Number::fromString("Infinity") : Number::fromString("Infinity");
    return result;
}

// Serves both sum and difference: a subtraction is an addition with the sign of b turned round.
Number addNumbers(const Number &a, const Number &b, bool subtract)
{
    if (a.kind() == Number::NotANumber || b.kind() == Number::NotANumber)
        return special(Number::NotANumber, false);
    const bool bNegative = subtract ? !b.isNegative() : b.isNegative();
    if (a.kind() == Number::Infinite || b.kind() == Number::Infinite) {
        // Infinities that pull in opposite directions have no sum and give NaN; otherwise the
        // infinite operand decides the sign.
        if (a.kind() == Number::Infinite && b.kind() == Number::Infinite && a.isNegative() != bNegative)
            return special(Number::NotANumber, false);
        return special(Number::Infinite, a.kind() == Number::Infinite ? a.isNegative() : bNegative);
    }
    Number::Parts pa = a.parts();
    Number::Parts pb = b.parts();
    pb.negative = bNegative;
    // The smaller exponent is taken so that aligning appends zeros and drops nothing. The sum is
    // exact until fromParts rounds it.
    const long long exponent = pa.exponent < pb.exponent ? pa.exponent : pb.exponent;
    pa = alignedParts(pa, exponent);
    pb = alignedParts(pb, exponent);
    Number::Parts result{false, std::string(), exponent};
    if (pa.negative == pb.negative) {
        result.digits = addDigits(pa.digits, pb.digits);
        result.negative = pa.negative;
    } else if (compareDigits(pa.digits, pb.digits) >= 0) {
        // With different signs the smaller magnitude is taken from the larger, as subtractDigits
        // requires, and the result has the sign of the larger.
        result.digits = subtractDigits(pa.digits, pb.digits);
        result.negative = pa.negative;
    } else {
        result.digits = subtractDigits(pb.digits, pa.digits);
        result.negative = pb.negative;
    }
    return Number::fromParts(result);
}

// Compares the magnitudes of two coefficients with their exponents: by their leading
// digits' places, then by their digits over as many places.
int compareMagnitudes(std::uint64_t a, long long aExponent, std::uint64_t b, long long bExponent)
{
    const auto digitsOf = [](std::uint64_t value) {
        int digits = 1;
        while (value >= 10) {
            value /= 10;
            ++digits;
        }
        return digits;
    };
    const int aDigits = digitsOf(a);
    const int bDigits = digitsOf(b);
    // One past the place of the leading digit. 15 with exponent -1 and 2 with exponent 0 both give
    // 1, so their digits must decide; unequal places settle the order at once. Neither coefficient
    // may be zero, and compareNumbers sees to that.
    const long long aLead = aExponent + aDigits;
    const long long bLead = bExponent + bDigits;
    if (aLead != bLead)
        return aLead < bLead ? -1 : 1;
    // The shorter coefficient is padded to the length of the longer: 2 becomes 20 and is above 15.
    // A 64-bit coefficient has up to 20 digits, hence the wider type.
    unsigned __int128 x = a;
    unsigned __int128 y = b;
    for (int i = aDigits; i < bDigits; ++i)
        x *= 10;
    for (int i = bDigits; i < aDigits; ++i)
        y *= 10;
    return x < y ? -1 : (x > y ? 1 : 0);
}

int compareNumbers(const Number &a, const Number &b)
{
    // Two finite values are compared as they stand: the sign of their difference, which the
    // arithmetic below finds exactly (no finite difference rounds to zero or changes sign).
    if (a.kind() == Number::Finite && b.kind() == Number::Finite) {
        const int aSign = a.coefficient() == 0 ? 0 : (a.isNegative() ? -1 : 1);
        const int bSign = b.coefficient() == 0 ? 0 : (b.isNegative() ? -1 : 1);
        if (aSign != bSign)
            return aSign < bSign ? -1 : 1;
        if (aSign == 0)
            return 0;
        const int magnitude = compareMagnitudes(a.coefficient(), a.exponent(), b.coefficient(), b.exponent());
        // Among negative values the larger magnitude is the smaller number, so the order is
        // reversed.
        return aSign > 0 ? magnitude : -magnitude;
    }
    // Infinities rank below or above a finite value, and two of the same sign compare as equal.
    const auto rank = [](const Number &n) { return n.kind() == Number::Infinite ? (n.isNegative() ? -1 : 1) : 0; };
    if (rank(a) != rank(b) || rank(a) != 0)
        return rank(a) < rank(b) ? -1 : (rank(a) > rank(b) ? 1 : 0);
    const Number difference = addNumbers(a, b, true);
    if (difference.isZero())
        return 0;
    return difference.isNegative() ? -1 : 1;
}

// The relational operators ask this before compareNumbers, because NaN has no place in its order.
bool eitherNull(const Number &a, const Number &b)
{
    return a.isNull() || b.isNull();
}

}

Number::Number() = default;

// Widened to 64 bits before negating, so the lowest int gives the coefficient 2147483648 without
// overflow.
Number::Number(int value)
    : m_coefficient(value < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(value)) : static_cast<std::uint64_t>(value)),
      m_negative(value < 0)
{
}

Number::Number(unsigned int value) : m_coefficient(value) {}

// The value is stored whole, up to 20 digits; rounding to 16 comes only when a result passes
// through fromParts.
Number::Number(unsigned long long value) : m_coefficient(value) {}

// Text that cannot be read gives NaN without any other sign of failure; fromString with its ok
// flag tells the two apart.
Number::Number(const std::string &text) : Number(fromString(text)) {}

void Number::setZero()
{
    *this = Number();
}

// Clears the coefficient, exponent and sign first, so nothing of the former value stays behind the
// NaN kind.
void Number::setNull()
{
    *this = Number();
    m_kind = NotANumber;
}

// Zero is handed out as the empty string, not "0", to suit the digit helpers. The kind is not
// carried over, so callers deal with infinity and NaN beforehand.
Number::Parts Number::parts() const
{
    return Parts{m_negative, m_coefficient == 0 ? std::string() : std::to_string(m_coefficient), m_exponent};
}

// Turns any digit string and exponent into a storable value. The error flag reports a result too
// large, which becomes infinity, or one too small, which becomes zero; ordinary rounding to 16
// digits is not an error.
Number Number::fromParts(Parts parts, bool *error)
{
    Number result;
    if (error)
        *error = false;
    parts.digits = stripLeadingZeros(parts.digits);
    parts.digits = roundDigits(parts.digits, precision, parts.exponent);
    // A zero keeps its exponent, pulled into the stored range, but loses its sign.
    if (parts.digits.empty()) {
        if (parts.exponent > clampedExponent)
            parts.exponent = clampedExponent;
        if (parts.exponent < tinyExponent)
            parts.exponent = tinyExponent;
        result.m_exponent = static_cast<std::int32_t>(parts.exponent);
        return result;
    }
    // The test is on the place of the first digit, after rounding, since a carry may have raised
    // it.
    if (parts.exponent + static_cast<long long>(parts.digits.size()) - 1 > largestExponent) {
        result.m_kind = Infinite;
        result.m_negative = parts.negative;
        if (error)
            *error = true;
        return result;
    }
    // A short coefficient with a high exponent is padded instead of refused: 1 with exponent 384
    // becomes 1 and 15 zeros with exponent 369. The test above guarantees that the padded string
    // fits in 16 digits.
    if (parts.exponent > clampedExponent) {
        parts.digits.append(static_cast<std::size_t>(parts.exponent - clampedExponent), '0');
        parts.exponent = clampedExponent;
    }
    if (parts.exponent < tinyExponent) {
        const long long drop = tinyExponent - parts.exponent;
        // Here the first digit lies at least two places under the lowest stored one, so the value
        // is less than a tenth of the last unit and rounds to zero.
        if (drop >= static_cast<long long>(parts.digits.size()) + 1) {
            parts.digits.clear();
        } else {
            const std::size_t keep = parts.digits.size() - static_cast<std::size_t>(drop);
            long long exponent = parts.exponent;
            parts.digits = keep == 0 ? (parts.digits[0] >= '5' ? std::string("1") : std::string())
                                     : roundDigits(parts.digits, keep, exponent);
            // A carry out of the last digit (9.995 → 10.00) leaves one digit fewer at a
            // higher exponent: keep its value.
            if (keep > 0 && exponent > 0 && !parts.digits.empty())
                parts.digits.append(static_cast<std::size_t>(exponent), '0');
        }
        parts.exponent = tinyExponent;
        if (error)
            *error = parts.digits.empty();
        if (parts.digits.empty()) {
            result.m_exponent = static_cast<std::int32_t>(parts.exponent);
            return result;
        }
    }
    // At most 16 digits are left, well within 64 bits.
    result.m_coefficient = std::stoull(parts.digits);
    result.m_exponent = static_cast<std::int32_t>(parts.exponent);
    result.m_negative = parts.negative;
    return result;
}

// Reads an optional sign, digits with at most one point and an optional exponent, or the words for
// infinity and NaN in either case. Spaces and trailing characters give NaN. ok is also false when
// the number was well formed but too large or too small.
Number Number::fromString(const std::string &text, bool *ok)
{
    if (ok)
        *ok = false;
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::string rest = text.substr(i);
    for (char &c : rest)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    Number result;
    if (rest == "inf" || rest == "infinity") {
        result.m_kind = Infinite;
        result.m_negative = negative;
        if (ok)
            *ok = true;
        return result;
    }
    if (rest == "nan" || rest == "snan") {
        result.setNull();
        if (ok)
            *ok = true;
        return result;
    }
    std::string digits;
    long long exponent = 0;
    bool anyDigit = false;
    bool point = false;
    // Digits are gathered without the point and each one after it lowers the exponent: "1.25e3"
    // gives "125" with -2, and the exponent part then makes it 1, which is 1250. Both ".5" and
    // "5." are accepted.
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits.push_back(c);
            anyDigit = true;
            if (point)
                --exponent;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit) {
        result.setNull();
        return result;
    }
    // Whatever stopped the loop must be the exponent mark; a second point or a letter ends here as
    // NaN.
    if (i < text.size()) {
        if (text[i] != 'e' && text[i] != 'E') {
            result.setNull();
            return result;
        }
        ++i;
        bool exponentNegative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            exponentNegative = text[i++] == '-';
        if (i >= text.size()) {
            result.setNull();
            return result;
        }
        long long value = 0;
        for (; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') {
                result.setNull();
                return result;
            }
            // Further exponent digits are checked but no longer counted once the value reaches
            // 10^9. That is far beyond the limits already, and it keeps the sum from overflowing.
            if (value < 1000000000LL)
                value = value * 10 + (text[i] - '0');
        }
        exponent += exponentNegative ? -value : value;
    }
    bool error = false;
    result = fromParts(Parts{negative, digits, exponent}, &error);
    if (ok)
        *ok = !error;
    return result;
}

// Returns the length written, or 0 to tell the caller to take another way. The negated test also
// turns NaN away, since a comparison with NaN is false.
std::size_t Number::sixDecimalText(double value, char *text, std::size_t size)
{
    // std::to_chars writes what "%.6f" writes in the C locale, whatever the process's locale.
    if (!(std::fabs(value) < 1e9))
        return 0;
    const auto written = std::to_chars(text, text + size, value, std::chars_format::fixed, 6);
    return written.ec == std::errc() ? static_cast<std::size_t>(written.ptr - text) : 0;
}

Number Number::fromDouble(double value)
{
    // The value's text to six decimals, read back. Below 10^9 that text has at most 16 digits:
    // they are the coefficient as they stand (nothing to round). Other values take the whole
    // road: the text of any finite double (up to 309 integer digits), "inf" or "nan" with its
    // sign, read back.
    char shortText[32];
    // 12.5 is written as "12.500000", read as 12500000 with exponent -6 and normalized to 125 with
    // exponent -1.
    if (const std::size_t length = sixDecimalText(value, shortText, sizeof shortText)) {
        Number result;
        std::uint64_t coefficient = 0;
        for (std::size_t i = 0; i < length; ++i)
            if (shortText[i] >= '0' && shortText[i] <= '9')
                coefficient = coefficient * 10 + static_cast<std::uint64_t>(shortText[i] - '0');
        // A tiny negative value is written as "-0.000000"; returning here gives a zero without the
        // sign.
        if (coefficient == 0)
            return result;
        result.m_coefficient = coefficient;
        result.m_exponent = -6;
        result.m_negative = shortText[0] == '-';
        return result.normalize();
    }
    return fromString(sixDecimalString(value)).normalize();
}

std::string Number::sixDecimalString(double value)
{
    // Any finite double has up to 309 integer digits.
    char text[330];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return std::string(text, written.ptr);
}

// Sums and differences are not normalized: 1.50 + 1.50 is held as 300 with exponent -2, while
// products, quotients and remainders drop such zeros.
Number operator+(const Number &a, const Number &b)
{
    return addNumbers(a, b, false);
}

Number operator-(const Number &a, const Number &b)
{
    return addNumbers(a, b, true);
}

Number operator*(const Number &a, const Number &b)
{
    if (a.isNull() || b.isNull())
        return special(Number::NotANumber, false);
    const bool negative = a.isNegative() != b.isNegative();
    if (a.kind() == Number::Infinite || b.kind() == Number::Infinite) {
        // Zero times infinity is undefined, so it must be caught before the general infinite
        // result.
        if (a.isZero() || b.isZero())
            return special(Number::NotANumber, false);
        return special(Number::Infinite, negative);
    }
    const Number::Parts pa = a.parts();
    const Number::Parts pb = b.parts();
    // The digits are multiplied in full and rounded once in fromParts, so no precision is lost on
    // the way.
    return Number::fromParts(Number::Parts{negative, multiplyDigits(pa.digits, pb.digits), pa.exponent + pb.exponent})
        .normalize();
}

Number operator/(const Number &a, const Number &b)
{
    if (a.isNull() || b.isNull())
        return special(Number::NotANumber, false);
    const bool negative = a.isNegative() != b.isNegative();
    if (a.kind() == Number::Infinite)
        return b.kind() == Number::Infinite ? special(Number::NotANumber, false) : special(Number::Infinite, negative);
    // A finite value over infinity is plain zero.
    if (b.kind() == Number::Infinite)
        return Number();
    // Division by zero does not throw: it gives an infinity with the sign of the operands, or NaN
    // for 0 / 0.
    if (b.isZero())
        return a.isZero() ? special(Number::NotANumber, false) : special(Number::Infinite, negative);
    const Number::Parts pa = a.parts();
    const Number::Parts pb = b.parts();
    const long long ideal = pa.exponent - pb.exponent;
    if (a.isZero())
        return Number::fromParts(Number::Parts{false, std::string(), ideal}).normalize();
    // Zeros are appended until the numerator has 18 digits more than the divisor, which makes a
    // quotient of 18 or 19 digits, enough to round to 16. For 1 / 3 the shift is 18 and the
    // quotient is eighteen threes with exponent -18.
    long long shift = static_cast<long long>(precision) + 2 + static_cast<long long>(pb.digits.size())
                      - static_cast<long long>(pa.digits.size());
    if (shift < 0)
        shift = 0;
    std::string quotient;
    std::string remainder;
    divideDigits(pa.digits + std::string(static_cast<std::size_t>(shift), '0'), pb.digits, quotient, remainder);
    long long exponent = ideal - shift;
    // An exact quotient gives back the zeros that the shift added: 6 / 2 comes out as 3 and 18
    // zeros with exponent -18 and returns to 3 with exponent 0. With a remainder left, the digits
    // are kept as they are.
    if (remainder.empty()) {
        while (exponent < ideal && !quotient.empty() && quotient.back() == '0') {
            quotient.pop_back();
            ++exponent;
        }
    }
    return Number::fromParts(Number::Parts{negative, quotient, exponent}).normalize();
}

// The remainder takes the sign of a, so -7 % 3 is -1. An infinite a or a zero b gives NaN, and an
// infinite b leaves a as it is.
Number operator%(const Number &a, const Number &b)
{
    if (a.isNull() || b.isNull() || a.kind() == Number::Infinite || b.isZero())
        return special(Number::NotANumber, false);
    if (b.kind() == Number::Infinite)
        return a.normalize();
    Number::Parts pa = a.parts();
    Number::Parts pb = b.parts();
    // Both are brought to one exponent so that whole digit strings can be divided: 7.5 % 2 becomes
    // 75 and 20, and the remainder 15 stands for 1.5.
    const long long exponent = pa.exponent < pb.exponent ? pa.exponent : pb.exponent;
    pa = alignedParts(pa, exponent);
    pb = alignedParts(pb, exponent);
    std::string quotient;
    std::string remainder;
    divideDigits(pa.digits, pb.digits, quotient, remainder);
    return Number::fromParts(Number::Parts{a.isNegative(), remainder, exponent}).normalize();
}

Number &Number::operator+=(const Number &other)
{
    *this = *this + other;
    return *this;
}

Number &Number::operator-=(const Number &other)
{
    *this = *this - other;
    return *this;
}

Number &Number::operator*=(const Number &other)
{
    const Number product = normalize() * other;
    *this = product;
    return *this;
}

Number &Number::operator/=(const Number &other)
{
    const Number quotient = normalize() / other;
    *this = quotient;
    return *this;
}

// Zero stays unsigned and NaN stays as it is.
Number Number::operator-() const
{
    Number result = *this;
    if (m_kind == NotANumber)
        return result;
    result.m_negative = isZero() ? false : !m_negative;
    return result;
}

// With NaN on either side <, <= and == are false, while >, >= and != are true. Each operator thus
// stays the exact opposite of its counterpart, but a NaN passes any "greater than" test.
bool operator<(const Number &a, const Number &b)
{
    return !eitherNull(a, b) && compareNumbers(a, b) < 0;
}

bool operator<=(const Number &a, const Number &b)
{
    return !eitherNull(a, b) && compareNumbers(a, b) <= 0;
}

bool operator>(const Number &a, const Number &b)
{
    return eitherNull(a, b) || compareNumbers(a, b) > 0;
}

bool operator>=(const Number &a, const Number &b)
{
    return eitherNull(a, b) || compareNumbers(a, b) >= 0;
}

// Compares values and not their stored form, so 1.50 equals 1.5. NaN does not equal itself; use
// isNull to find it.
bool operator==(const Number &a, const Number &b)
{
    return !eitherNull(a, b) && compareNumbers(a, b) == 0;
}

bool operator!=(const Number &a, const Number &b)
{
    return eitherNull(a, b) || compareNumbers(a, b) != 0;
}

Number Number::abs() const
{
    Number result = *this;
    result.m_negative = false;
    return result;
}

// Brings equal values with a fraction to one form: 1500 with exponent -3 becomes 15 with -1. floor
// and toString build on the result, where a negative exponent means a real fraction.
Number Number::normalize() const
{
    if (m_kind != Finite)
        return *this;
    Number result = *this;
    if (result.m_coefficient == 0) {
        result.m_exponent = 0;
        result.m_negative = false;
        return result;
    }
    // Stops at exponent 0, so whole numbers keep their zeros: 1500 is not turned into 15 with
    // exponent 2.
    while (result.m_exponent < 0 && result.m_coefficient % 10 == 0) {
        result.m_coefficient /= 10;
        ++result.m_exponent;
    }
    return result;
}

// Squares halves instead of multiplying n times: the fifth power is the square of the square,
// times the value once more. Each step is rounded to 16 digits. The power 0 is 1 even for NaN, as
// n is tested first.
Number Number::pow(int n) const
{
    if (n == 0)
        return Number(1);
    if (n == 1)
        return *this;
    // A negative power is the reciprocal of the positive one, so zero to a negative power becomes
    // infinity.
    if (n < 0)
        return (Number(1) / pow(-n)).normalize();
    if (n % 2 == 1)
        return (pow(n - 1) * *this).normalize();
    const Number half = pow(n / 2);
    return (half * half).normalize();
}

Number Number::round(int n) const
{
    if (m_kind != Finite)
        return *this;
    // A value of at most 16 - n digits with no more than n + 18 decimals (money, quantities,
    // prices) is rounded in one integer: its digits scaled to n decimals, the dropped ones
    // rounded half away from zero, then the result normalized, as the decimal arithmetic
    // below gives it.
    static constexpr std::uint64_t powers[] = {1ULL,
                                               10ULL,
                                               100ULL,
                                               1000ULL,
                                               10000ULL,
                                               100000ULL,
                                               1000000ULL,
                                               10000000ULL,
                                               100000000ULL,
                                               1000000000ULL,
                                               10000000000ULL,
                                               100000000000ULL,
                                               1000000000000ULL,
                                               10000000000000ULL,
                                               100000000000000ULL,
                                               1000000000000000ULL,
                                               10000000000000000ULL,
                                               100000000000000000ULL,
                                               1000000000000000000ULL};
    const Number value = normalize();
    if (n >= 0 && n <= 9 && value.m_exponent <= 0 && value.m_coefficient < powers[16 - n]) {
        // The number of zeros to append, or when negative the digits to drop. For 2.345 to 2
        // places it is 2 - 3 = -1.
        const int shift = n + value.m_exponent;
        if (shift >= -18) {
            std::uint64_t digits = value.m_coefficient;
            if (shift >= 0) {
                digits *= powers[shift];
            } else {
                const std::uint64_t divisor = powers[-shift];
                // The divisor is a power of ten from 10 up, so its half is exact. 2345 by 10
                // leaves 5, which is not below 5, and 234 goes up to 235, meaning 2.35.
                digits = digits / divisor + (digits % divisor >= divisor / 2 ? 1 : 0);
            }
            Number result;
            if (digits == 0)
                return result;
            result.m_coefficient = digits;
            result.m_exponent = -n;
            result.m_negative = value.m_negative;
            return result.normalize();
        }
    }
    // The general way: scale, round to a whole number, scale back. It also serves negative n,
    // where 1250 rounded with n = -2 becomes 12.5, then 13, then 1300.
    const Number scale = Number(10).pow(n);
    const Number scaled = normalize() * scale;
    Parts parts = scaled.parts();
    if (parts.exponent < 0) {
        const auto drop = static_cast<std::size_t>(-parts.exponent);
        // More dropped places than digits means a value below 0.1, which rounds to zero. With as
        // many places as digits, the first digit alone decides: 0.5 gives 1 and 0.4 gives 0.
        if (drop > parts.digits.size()) {
            parts.digits.clear();
        } else {
            long long exponent = parts.exponent;
            const std::size_t keep = parts.digits.size() - drop;
            parts.digits = keep == 0 ? (parts.digits[0] >= '5' ? std::string("1") : std::string())
                                     : roundDigits(parts.digits, keep, exponent);
            // A carry out of the last digit (9.995 → 10.00) leaves one digit fewer at a
            // higher exponent: keep its value.
            if (keep > 0 && exponent > 0 && !parts.digits.empty())
                parts.digits.append(static_cast<std::size_t>(exponent), '0');
        }
        parts.exponent = 0;
    }
    Number result = fromParts(parts).normalize() / scale;
    if (result.isZero())
        result = result.abs();
    return result;
}

// Rounds towards minus infinity: 2.5 gives 2 and -2.5 gives -3.
Number Number::floor() const
{
    if (m_kind != Finite)
        return *this;
    const Number value = normalize();
    if (value.m_exponent >= 0)
        return value;
    Parts parts = value.parts();
    const auto drop = static_cast<std::size_t>(-parts.exponent);
    std::string kept = drop >= parts.digits.size() ? std::string() : parts.digits.substr(0, parts.digits.size() - drop);
    // After normalize a negative exponent means that something nonzero is cut off, so a negative
    // value always needs one more unit: -0.3 keeps no digits and becomes -1.
    const bool fraction = !parts.digits.empty();
    if (parts.negative && fraction)
        kept = addDigits(kept, "1");
    return fromParts(Parts{parts.negative, kept, 0});
}

bool Number::isZero() const
{
    return m_kind == Finite && m_coefficient == 0;
}

bool Number::isNull() const
{
    return m_kind == NotANumber;
}

bool Number::isInteger() const
{
    return m_kind == Finite && floor() == *this;
}

std::string Number::toString() const
{
    if (m_kind == NotANumber)
        return "NaN";
    if (m_kind == Infinite)
        return m_negative ? "-Infinity" : "Infinity";
    const Number value = normalize();
    std::string digits = std::to_string(value.m_coefficient);
    const long long exponent = value.m_exponent;
    const long long adjusted = exponent + static_cast<long long>(digits.size()) - 1;
    std::string text = value.m_negative ? "-" : "";
    // Plain notation is used down to 10^-6. Smaller values and those with a positive exponent get
    // the exponent form, such as 5E-7 or 3E+5.
    if (exponent <= 0 && adjusted >= -6) {
        if (exponent == 0) {
            text += digits;
        } else {
            // The number of digits before the point. 125 with exponent -2 gives 1 and "1.25"; 5
            // with exponent -3 gives -2, so two zeros go in after the point for "0.005".
            const long long integerDigits = static_cast<long long>(digits.size()) + exponent;
            if (integerDigits > 0)
                text += digits.substr(0, static_cast<std::size_t>(integerDigits)) + "." + digits.substr(static_cast<std::size_t>(integerDigits));
            else
                text += "0." + std::string(static_cast<std::size_t>(-integerDigits), '0') + digits;
        }
        return text;
    }
    text += digits.substr(0, 1);
    if (digits.size() > 1)
        text += "." + digits.substr(1);
    text += adjusted < 0 ? "E-" : "E+";
    text += std::to_string(adjusted < 0 ? -adjusted : adjusted);
    return text;
}

// Takes the floor, so -2.5 becomes -3. NaN, infinity and values out of range give 0, which a
// caller cannot tell from a real zero.
std::int64_t Number::toInt64() const
{
    if (m_kind != Finite)
        return 0;
    const Number value = floor();
    if (value.m_exponent > 0)
        return 0;
    // The negative side reaches one further than the positive. Negating the unsigned coefficient
    // avoids signed overflow at the lowest value.
    if (value.m_negative)
        return value.m_coefficient <= 9223372036854775808ULL ? static_cast<std::int64_t>(0 - value.m_coefficient) : 0;
    return value.m_coefficient <= 9223372036854775807ULL ? static_cast<std::int64_t>(value.m_coefficient) : 0;
}

// Negative values give 0; -0.5 does too, as its floor is -1.
std::uint64_t Number::toUInt64() const
{
    if (m_kind != Finite)
        return 0;
    const Number value = floor();
    if (value.m_exponent > 0 || (value.m_negative && value.m_coefficient != 0))
        return 0;
    return value.m_coefficient;
}

std::int32_t Number::toInt32() const
{
    if (m_kind != Finite)
        return 0;
    const Number value = floor();
    if (value.m_exponent > 0)
        return 0;
    const std::int64_t result = value.toInt64();
    if (result < INT32_MIN || result > INT32_MAX || (result == 0 && value.m_coefficient != 0))
        return 0;
    return static_cast<std::int32_t>(result);
}

// A result above 32 bits becomes 0 and is not cut to its low bits.
std::uint32_t Number::toUInt32() const
{
    const std::uint64_t result = toUInt64();
    return result > UINT32_MAX ? 0 : static_cast<std::uint32_t>(result);
}

// The value travels as the text of toString, which may be plain, in exponent form, "Infinity" or
// "NaN", so a change to those forms reaches this conversion as well.
double Number::toDouble() const
{
    return CLocale::parseDouble(toString().c_str());
}

}
