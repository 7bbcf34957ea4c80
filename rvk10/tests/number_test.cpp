// Decimal numbers and the BCD and byte-order conversions.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "decimal_comma_locale.h"
#include "utils/double_property.h"
#include "utils/number.h"
#include "utils/number_utils.h"
#include "parse_double.h"

using Rvk10::Utils::Number;
using Rvk10::Utils::NumberUtils;

// Pins down the decimal number by fixed tables and by pseudo-random values checked against a
// second way of getting the answer. Doubles are compared with their printf text read back,
// roundings with a digit-by-digit rounding of the text, and comparisons with the sign of a
// subtraction. Texts and exponents are checked apart, because a text drops trailing zeros that the
// exponent may still count. The seeds are fixed, so a failing value comes back on the next run.
// The locale test takes its reference results first and then repeats the conversions under the
// other locale.
TEST(Number, ParsingAndText)
{
    bool ok = false;
    // Parsing keeps the scale as written, two decimals here, while the text drops the trailing
    // zero.
    const Number value = Number::fromString("12.50", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(value.exponent(), -2);
    EXPECT_EQ(value.toString(), "12.5");
    // A text that is no number gives the null number, which is not zero, so isZero() cannot stand
    // in for a check of ok or isNull().
    const Number bad = Number::fromString("abc", &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(bad.isNull());
    EXPECT_FALSE(bad.isZero());
    // Twenty digits are more than the sixteen a number holds: the value is rounded to
    // 1.234567890123457E+19 and still counts as parsed. Only leaving the exponent range, as the
    // next case does, turns ok false, and the result is then infinite.
    const Number big = Number::fromString("12345678901234567890", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(big.toString(), "1.234567890123457E+19");
    EXPECT_TRUE(Number::fromString("1E999999", &ok).kind() == Number::Infinite);
    EXPECT_FALSE(ok);
    // The text turns to scientific form below 0.000001 and for a positive exponent: 1E+3 stays as
    // it is, though the integer 1200 prints plainly. A double keeps six decimals, so 1e-7 becomes
    // 0 here while the same value parsed from text gives 1E-7.
    const struct {
        Number number;
        std::string text;
    } texts[] = {
        {Number::fromString("0.0000001"), "1E-7"},
        {Number(123456789), "123456789"},
        {Number::fromString("0.000001"), "0.000001"},
        {Number::fromString("-3"), "-3"},
        {Number::fromString("1E+3"), "1E+3"},
        {Number(1200), "1200"},
        {Number::fromDouble(0.1), "0.1"},
        {Number::fromDouble(2.675), "2.675"},
        {Number::fromDouble(1e-7), "0"},
        {Number::fromString("12.500").normalize(), "12.5"},
    };
    for (const auto &t : texts)
        EXPECT_EQ(t.number.toString(), t.text);
}

namespace {

// A double's number as its six-decimal text read back gives it.
Number readBack(double value)
{
    // The largest double needs 309 digits before the point, plus the point, six decimals, a sign
    // and the terminator, which 512 bytes hold.
    char text[512];
    std::snprintf(text, sizeof text, "%.6f", value);
    return Number::fromString(text).normalize();
}

}

// A double's number is its six-decimal text read back: the same digits, exponent and sign,
// rounded as printf rounds (an exact half to even), also past the digits a short text takes.
TEST(Number, FromDoubleIsItsSixDecimalTextReadBack)
{
    // 0.0078125 and 0.0234375 are exact in binary, so they are true ties at the sixth decimal and
    // go to the even digit: 0.007812 and 0.023438. Negative values that round to nothing must lose
    // their sign as well.
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        std::string text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {-0.0000004, "0"},
        {0.0000005, "0"},
        {0.0000006, "0.000001"},
        {0.0078125, "0.007812"},
        {0.0234375, "0.023438"},
        {16.67, "16.67"},
        {50.0, "50"},
        {-3.7, "-3.7"},
        {100.005, "100.005"},
        {123456.7890125, "123456.789012"},
        {999999999.9999994, "999999999.999999"},
        {999999999.9999996, "1000000000"},
        {1e9, "1000000000"},
        {-4294967295.5, "-4294967295.5"},
        {12345678901.5, "12345678901.5"},
        {1e20, "1.000000000000000E+20"},
        {1.7976931348623157e308, "1.797693134862316E+308"},
        {infinity, "Infinity"},
        {-infinity, "-Infinity"},
        {std::nan(""), "NaN"},
    };
    // The fixed text guards against an error shared by fromDouble and the read-back. Exponent and
    // sign are compared too, since equal texts do not show a leftover scale.
    for (const auto &c : cases) {
        const Number number = Number::fromDouble(c.value);
        const Number expected = readBack(c.value);
        EXPECT_EQ(number.toString(), c.text) << c.value;
        EXPECT_EQ(number.toString(), expected.toString()) << c.value;
        EXPECT_EQ(number.exponent(), expected.exponent()) << c.value;
        EXPECT_EQ(number.isNegative(), expected.isNegative()) << c.value;
        EXPECT_EQ(number.kind(), expected.kind()) << c.value;
    }
    // Money, quantities and rates as they come, over the whole range of the short text.
    for (double value = 1e-7; value < 2e9; value = value * 1.37 + 0.0031) {
        // Each step tries the value, its negative, the neighbouring double towards zero and the
        // value rounded to cents. The neighbour catches a conversion that is off by the last
        // binary digit.
        for (const double v : {value, -value, std::nextafter(value, 0.0), std::round(value * 100) / 100}) {
            const Number number = Number::fromDouble(v);
            const Number expected = readBack(v);
            // ASSERT ends the test at the first mismatch, so one fault does not print a failure
            // for each of the following values.
            ASSERT_EQ(number.toString(), expected.toString()) << v;
            ASSERT_EQ(number.exponent(), expected.exponent()) << v;
            ASSERT_EQ(number.isNegative(), expected.isNegative()) << v;
        }
    }
}

TEST(Number, Arithmetic)
{
    // The exponent column shows which operations normalize: 1.10 + 1 keeps two decimals (2.10,
    // printed 2.1), while 1.5 * 2 comes out as 3 with exponent 0. The remainder takes the sign of
    // the dividend, so -7 % 3 is -1, and floor goes down, so -2.5 becomes -3.
    const struct {
        Number actual;
        std::string expected;
        int exponent;
    } cases[] = {
        {Number::fromString("1.10") + Number(1), "2.1", -2},
        {Number::fromString("1.5") * Number(2), "3", 0},
        {Number(1) / Number(4), "0.25", -2},
        {Number(1) / Number(3), "0.3333333333333333", -16},
        {Number(2) / Number(3), "0.6666666666666667", -16},
        {Number(7) % Number(3), "1", 0},
        {Number(-7) % Number(3), "-1", 0},
        {Number(10).pow(-2), "0.01", -2},
        {Number(2).pow(10), "1024", 0},
        {Number::fromString("2.5").round(0), "3", 0},
        {Number::fromString("-2.5").round(0), "-3", 0},
        {Number::fromString("1.005").round(2), "1.01", -2},
        {Number::fromString("12.344").round(2), "12.34", -2},
        {Number::fromString("9.995").round(2), "10", 0},
        {Number::fromString("99999.9996").round(3), "100000", 0},
        {Number::fromString("-0.996").round(2), "-1", 0},
        {Number::fromString("0.96").round(0), "1", 0},
        {Number(12).round(2), "12", 0},
        {Number::fromString("-0.004").round(2), "0", 0},
        {Number::fromString("2.7").floor(), "2", 0},
        {Number::fromString("-2.5").floor(), "-3", 0},
        {-Number(0), "0", 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.actual.toString(), c.expected);
        EXPECT_EQ(c.actual.exponent(), c.exponent) << c.expected;
    }
    // Division by zero is reported in the result: infinite for a nonzero dividend, null for 0 / 0.
    EXPECT_TRUE((Number(1) / Number(0)).kind() == Number::Infinite);
    EXPECT_TRUE((Number(0) / Number(0)).isNull());
    Number product = Number::fromString("1.50");
    product *= Number(2);
    EXPECT_EQ(product.toString(), "3");
}

namespace {

// A plain decimal text rounded to n decimals half away from zero, digit by digit: no
// trailing zeros after the point, no sign on zero.
std::string roundedText(const std::string &text, int n)
{
    // The sign is set aside so that rounding works on the magnitude, which is what makes it half
    // away from zero. The text must have no exponent, and n must not be negative.
    const bool negative = !text.empty() && text[0] == '-';
    const std::string magnitude = negative ? text.substr(1) : text;
    const std::size_t point = magnitude.find('.');
    const std::string whole = magnitude.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : magnitude.substr(point + 1);
    // Padded or cut to n + 1 digits, the fraction ends in the digit that decides the rounding.
    // Later digits cannot matter: 0.004999 at two decimals is decided by the 4.
    fraction.resize(static_cast<std::size_t>(n) + 1, '0');
    std::string digits = whole + fraction.substr(0, static_cast<std::size_t>(n));
    if (fraction[static_cast<std::size_t>(n)] >= '5') {
        std::size_t i = digits.size();
        // The carry runs left over the nines. For 9.995 at two decimals the digits 999 become 000,
        // the carry passes the front, and a 1 is put before them: 1000, which is split below into
        // 10 and 00.
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }
    // The split is counted from the end because a carry may have made the digits one longer.
    std::string integer = digits.substr(0, digits.size() - static_cast<std::size_t>(n));
    std::string decimals = digits.substr(digits.size() - static_cast<std::size_t>(n));
    // When there are only zeros the search gives npos, and min() turns that into the whole length,
    // so the text is emptied and then set to 0.
    integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));
    if (integer.empty())
        integer = "0";
    // With no digit but zeros the search gives npos, and npos + 1 wraps to 0, so the whole
    // fraction is erased.
    decimals.erase(decimals.find_last_not_of('0') + 1);
    // Returned before the sign is put back, so -0.004 at two decimals gives 0 and not -0.
    if (integer == "0" && decimals.empty())
        return "0";
    return (negative ? "-" : "") + integer + (decimals.empty() ? "" : "." + decimals);
}

}

// Rounding to n decimals is half away from zero on the decimal digits, the result normalized
// (its exponent the number of its decimals), whatever the number of digits and decimals of
// the value: money, quantities, prices, and values past what one integer holds.
TEST(Number, RoundingIsHalfAwayFromZeroOnTheDecimalDigits)
{
    // The values are texts because a double cannot hold 2.675 exactly, and the tie would be gone
    // before the rounding. 0.004999 must give 0: rounding it in two steps, first to 0.005, would
    // give 0.01.
    const struct {
        const char *text;
        int decimals;
        const char *rounded;
    } cases[] = {
        {"2.675", 2, "2.68"},     {"2.665", 2, "2.67"},    {"-2.675", 2, "-2.68"},  {"0.005", 2, "0.01"},
        {"0.004999", 2, "0"},     {"-0.004", 2, "0"},      {"9.995", 2, "10"},      {"99.5", 0, "100"},
        {"16.67", 2, "16.67"},    {"100", 2, "100"},       {"1200.00", 2, "1200"},  {"0.0000005", 6, "0.000001"},
        {"123.4567891", 6, "123.456789"}, {"1E+3", 2, "1E+3"}, {"1E-30", 2, "0"}, {"5E-19", 0, "0"},
        {"0.5", 0, "1"},          {"1234567890123456", 2, "1234567890123456"}, {"12345678901234.56", 1, "12345678901234.6"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Number::fromString(c.text).round(c.decimals).toString(), c.rounded) << c.text << " " << c.decimals;
    // Every length of digits and place of the point, against rounding the text by hand.
    std::uint64_t seed = 12345;
    // The unsigned multiplication wraps modulo 2^64 by definition, so the sequence is the same on
    // every platform.
    for (int i = 0; i < 8000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // One to sixteen digits, the most a number keeps exactly, with 0 to 20 decimals, so the
        // point may lie well left of the first digit.
        const int length = 1 + static_cast<int>((seed >> 33) % 16);
        const int decimals = static_cast<int>((seed >> 40) % 21);
        std::string digits = std::to_string(seed % 10000000000000000ULL);
        // Padding on the left to sixteen places lets the prefix taken next have any of the
        // lengths, and lets it start with zeros.
        digits = std::string(16 - std::min<std::size_t>(16, digits.size()), '0') + digits;
        digits = digits.substr(0, static_cast<std::size_t>(length));
        // Half of the values end in 5, since random digits alone would seldom give an exact tie.
        if (seed & 1)
            digits.replace(digits.size() - 1, 1, "5");
        std::string text = digits;
        if (decimals > 0) {
            // Zeros are added until one digit stands before the point: 7 with three decimals
            // becomes 0007 and then 0.007.
            if (static_cast<int>(text.size()) <= decimals)
                text.insert(0, static_cast<std::size_t>(decimals - static_cast<int>(text.size()) + 1), '0');
            text.insert(text.size() - static_cast<std::size_t>(decimals), ".");
        }
        if (seed & 2)
            text.insert(0, "-");
        const int n = static_cast<int>((seed >> 50) % 10);
        const Number rounded = Number::fromString(text).round(n);
        const std::string expected = roundedText(text, n);
        // Compared by value first, which holds for any exponent; the text and exponent are checked
        // further down only where the plain form is certain.
        ASSERT_TRUE(rounded == Number::fromString(expected)) << text << " " << n << ": " << rounded.toString();
        // The expected text has no sign on zero, so this also requires that a negative value
        // rounded to nothing is not negative.
        ASSERT_EQ(rounded.isNegative(), expected[0] == '-') << text << " " << n;
        // Up to 16 digits at n decimals the result is in its plain form (past them the
        // arithmetic's 16 digits may leave it with a positive exponent, the same value).
        if (length + n > 16)
            continue;
        ASSERT_EQ(rounded.toString(), Number::fromString(expected).toString()) << text << " " << n;
        const std::size_t point = expected.find('.');
        // The expected text has no trailing zeros, so its decimals give the normalized exponent:
        // 10.25 has two, hence -2, and a whole number has 0.
        ASSERT_EQ(rounded.exponent(), point == std::string::npos ? 0 : -static_cast<int>(expected.size() - point - 1))
            << text << " " << n;
    }
}

TEST(Number, ComparisonsAndConversions)
{
    // The null number is unequal even to itself, yet it counts as greater than a number. Code that
    // orders or looks up numbers has to test isNull() first.
    const Number null = Number::fromString("x");
    EXPECT_TRUE(Number::fromString("1.0") == Number::fromString("1.00"));
    EXPECT_FALSE(null == null);
    EXPECT_TRUE(null != Number(1));
    EXPECT_TRUE(null > Number(1));
    EXPECT_FALSE(null < Number(1));
    EXPECT_TRUE(Number(2) > Number::fromString("1.99"));
    EXPECT_TRUE(Number::fromString("2.5").isInteger() == false);
    EXPECT_TRUE(Number(7).isInteger());
    // A value that does not fit gives 0 rather than wrapping or stopping at the limit: 2147483648
    // is one past the largest int32, and -1 has no unsigned value. A positive exponent also gives
    // 0, even for 1E+3, whose value would fit. A fraction is not simply cut off, as -0.5 gives -1.
    EXPECT_EQ(Number::fromString("2147483648").toInt32(), 0);
    EXPECT_EQ(Number(-1).toUInt32(), 0u);
    EXPECT_EQ(Number::fromString("-0.5").toInt32(), -1);
    EXPECT_EQ(Number::fromString("1E+3").toUInt32(), 0u);
    EXPECT_EQ(Number(12345678901ULL).toUInt64(), 12345678901ULL);
    EXPECT_EQ(Number::fromString("9999999999999999").toInt64(), 9999999999999999LL);
    EXPECT_EQ(Number::fromString("-9999999999999999").toInt64(), -9999999999999999LL);
    EXPECT_EQ(Number(18446744073709551615ULL).toUInt64(), 18446744073709551615ULL);
    EXPECT_DOUBLE_EQ(Number::fromString("123.45").toDouble(), 123.45);
}

// A host in a Russian venue sets the process's numeric locale to one with a decimal comma: a
// double parameter's number, its text and a number's double are what they are in the C locale,
// and texts read as strtod reads them in the C locale (blanks, a sign, an exponent, the range).
TEST(Number, ConversionsDoNotFollowTheProcesssLocale)
{
    const double values[] = {12.5, 0.1, 1270.35, -3.000001, 999999999.999999, 1e12, 2.0000005, 1.2345675, 0};
    struct Converted {
        std::string number;
        double back;
        std::wstring property;
    };
    const auto convert = [](double value) {
        const Number number = Number::fromDouble(value);
        return Converted{number.toString(), number.toDouble(),
                         Rvk10::Utils::DoubleProperty(1, value, true, false).asString()};
    };
    // The reference results must be taken before the locale object below exists, or both sides of
    // the comparison would come from the same locale.
    std::vector<Converted> inC;
    for (const double value : values)
        inC.push_back(convert(value));

    const DecimalCommaLocale locale;
    // A machine where the locale cannot be had skips the test, since comparing the C locale with
    // itself would prove nothing.
    if (!locale.problem().empty())
        GTEST_SKIP() << locale.problem();
    for (std::size_t i = 0; i < std::size(values); ++i) {
        const Converted converted = convert(values[i]);
        EXPECT_EQ(converted.number, inC[i].number) << values[i];
        // Compared exactly, not within a tolerance: the same digits must give the same double in
        // either locale.
        EXPECT_EQ(converted.back, inC[i].back) << values[i];
        EXPECT_EQ(converted.property, inC[i].property) << values[i];
    }
    EXPECT_EQ(Number::fromString("12.5").toDouble(), 12.5);
    DecimalCommaLocale::expectReadsAsStrtodInTheCLocale(CLocale::parseDouble);
}

// Comparisons give the sign of the difference, whatever the digits and exponents: zero of
// either sign, values of every digit count and scale, the integers' twenty digits, infinities
// and the null number (which compares with nothing).
TEST(Number, ComparisonsAreTheSignOfTheDifference)
{
    // The list mixes both infinities, a null, values at the ends of the exponent range and
    // integers of twenty digits, which are more than the sixteen a parsed text keeps.
    std::vector<Number> values = {Number(), -Number(), Number(1), Number(-1), Number(18446744073709551615ULL),
                                  Number(10000000000000000000ULL), Number::fromString("1.8446744073709551E+19"),
                                  Number::fromString("Infinity"), Number::fromString("-Infinity"), Number::fromString("NaN"),
                                  Number::fromString("1E-398"), Number::fromString("-2E-398"), Number::fromString("9.999999999999999E+384")};
    std::uint64_t seed = 777;
    for (int i = 0; i < 100; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::string digits = std::to_string((seed >> 11) % 100000000000000000ULL).substr(0, 1 + (seed >> 5) % 17);
        // Exponents from -25 to 15, so that pairs differ widely in scale as well as in digits.
        const int exponent = static_cast<int>((seed >> 40) % 41) - 25;
        values.push_back(Number::fromString(std::string(seed & 1 ? "-" : "") + digits + "E" + std::to_string(exponent)));
        // The same value again with one more zero and an exponent one lower, such as 12E3 and
        // 120E2. These pairs must compare equal although their digits and exponents differ.
        values.push_back(Number::fromString(std::string(seed & 1 ? "-" : "") + digits + "0E" + std::to_string(exponent - 1)));
    }
    for (const Number &a : values) {
        for (const Number &b : values) {
            // Null is tested before any subtraction, because its fixed answers (false for <, <=
            // and ==, true for the others) follow no sign, also when both sides are null.
            if (a.isNull() || b.isNull()) {
                EXPECT_FALSE(a < b || a <= b || a == b);
                EXPECT_TRUE(a > b && a >= b && a != b);
                continue;
            }
            int sign;
            if (a.kind() == Number::Infinite || b.kind() == Number::Infinite) {
                // Infinity minus itself has no sign to read, so infinities are ranked -1 or 1
                // around the finite values at 0. Two infinities of the same sign then compare as
                // equal.
                const auto rank = [](const Number &n) { return n.kind() == Number::Infinite ? (n.isNegative() ? -1 : 1) : 0; };
                sign = rank(a) < rank(b) ? -1 : (rank(a) > rank(b) ? 1 : 0);
            } else {
                const Number difference = a - b;
                // Zero is tested before the sign, so the sign of a zero difference cannot decide
                // the order.
                sign = difference.isZero() ? 0 : (difference.isNegative() ? -1 : 1);
            }
            ASSERT_EQ(a < b, sign < 0) << a.toString() << " " << b.toString();
            ASSERT_EQ(a <= b, sign <= 0) << a.toString() << " " << b.toString();
            ASSERT_EQ(a > b, sign > 0) << a.toString() << " " << b.toString();
            ASSERT_EQ(a >= b, sign >= 0) << a.toString() << " " << b.toString();
            ASSERT_EQ(a == b, sign == 0) << a.toString() << " " << b.toString();
            ASSERT_EQ(a != b, sign != 0) << a.toString() << " " << b.toString();
        }
    }
}

TEST(NumberUtils, BcdAndByteOrder)
{
    // Each BCD byte holds two decimal digits, the most significant byte first, so 12 34 56 in hex
    // reads as 123456. Written into four bytes, the same number is filled with a zero byte in
    // front.
    const unsigned char bcd[] = {0x12, 0x34, 0x56};
    EXPECT_EQ(NumberUtils::bcd_bytes_to_int(bcd, 3), 123456u);
    unsigned char four[4];
    NumberUtils::int_to_bcd_bytes(four, 4, 123456);
    EXPECT_EQ(std::vector<unsigned char>(four, four + 4), (std::vector<unsigned char>{0x00, 0x12, 0x34, 0x56}));
    const unsigned char pair[] = {0x01, 0x02};
    // Plain binary, high byte first: 1 * 256 + 2 = 258. Read as BCD the same two bytes would be
    // 102, so the two families of functions cannot be exchanged.
    EXPECT_EQ(NumberUtils::as_int(pair, 2), 258u);
    unsigned char three[3];
    NumberUtils::as_bytes(three, 3, 258);
    EXPECT_EQ(std::vector<unsigned char>(three, three + 3), (std::vector<unsigned char>{0x00, 0x01, 0x02}));
    EXPECT_EQ(NumberUtils::int_to_bcd(0), 0u);
    // A number with a fraction gives 0 and is not rounded, so a result of 0 does not by itself
    // mean that the number was zero.
    EXPECT_EQ(NumberUtils::numberToUInt64(Number::fromString("12.5")), 0u);
    EXPECT_EQ(NumberUtils::numberToUInt64(Number(1250)), 1250u);
    // Holds on little-endian hosts only; on a big-endian machine this expectation fails.
    EXPECT_FALSE(NumberUtils::HostBigEndian());
}
