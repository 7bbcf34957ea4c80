#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Rvk10::Utils {

// An exact decimal number for money, prices, quantities and taxes: a sign, a coefficient of
// decimal digits and an exponent, or infinity, or the null number (not a number).
// Arithmetic and parsing round to 16 significant digits, half away from zero; the integer
// constructors keep every digit of their argument.
class Number {
public:
    Number();
    Number(int value);
    Number(unsigned int value);
    Number(unsigned long long value);
    explicit Number(const std::string &text);

    static Number fromString(const std::string &text, bool *ok = nullptr);
    static Number fromDouble(double value);
    // The text "%.6f" gives a value below 10^9 in the C locale, written to text: its length, or
    // 0 for another value.
    static std::size_t sixDecimalText(double value, char *text, std::size_t size);
    // The text "%.6f" gives any double in the C locale ("inf" and "nan" with their sign too).
    static std::string sixDecimalString(double value);

    void setZero();
    void setNull();

    friend Number operator+(const Number &a, const Number &b);
    friend Number operator-(const Number &a, const Number &b);
    friend Number operator*(const Number &a, const Number &b);
    friend Number operator/(const Number &a, const Number &b);
    friend Number operator%(const Number &a, const Number &b);
    Number &operator+=(const Number &other);
    Number &operator-=(const Number &other);
    Number &operator*=(const Number &other);
    Number &operator/=(const Number &other);
    Number operator-() const;

    friend bool operator<(const Number &a, const Number &b);
    friend bool operator<=(const Number &a, const Number &b);
    friend bool operator>(const Number &a, const Number &b);
    friend bool operator>=(const Number &a, const Number &b);
    friend bool operator==(const Number &a, const Number &b);
    friend bool operator!=(const Number &a, const Number &b);

    Number abs() const;
    Number normalize() const;
    Number pow(int n) const;
    Number round(int n) const;
    Number floor() const;
    Number integer() const { return floor(); }

    bool isZero() const;
    bool isNull() const;
    bool isInteger() const;
    int exponent() const { return m_exponent; }

    std::string toString() const;
    std::int32_t toInt32() const;
    std::uint32_t toUInt32() const;
    std::int64_t toInt64() const;
    std::uint64_t toUInt64() const;
    double toDouble() const;

    // Private representation, open to the arithmetic of number.cpp.
    enum Kind : std::uint8_t { Finite, Infinite, NotANumber };
    struct Parts {
        bool negative;
        std::string digits;  // the coefficient without leading zeros; empty for zero
        long long exponent;
    };
    static Number fromParts(Parts parts, bool *error = nullptr);
    Parts parts() const;
    Kind kind() const { return m_kind; }
    std::uint64_t coefficient() const { return m_coefficient; }
    bool isNegative() const { return m_negative; }

private:
    std::uint64_t m_coefficient = 0;
    std::int32_t m_exponent = 0;
    bool m_negative = false;
    Kind m_kind = Finite;
};

}
