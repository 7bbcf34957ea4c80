#pragma once

#include <QtGlobal>

// Money arithmetic of orders. Amounts are integer minor units (kopecks);
// quantities are doubles. A product or quotient of an amount and a quantity
// is computed exactly on the quantity in millionths and rounded half up
// (x.5 goes to the next integer above), never through single-precision floats.
class Money
{
public:
    // Quantities are kept to this many parts of one (six decimal places).
    static constexpr qint64 QuantityScale = 1000000;

    // The quantity in millionths, rounded half up.
    static qint64 scaledQuantity(double quantity);
    // Whether the quantity is zero to six decimal places.
    static bool isZeroQuantity(double quantity) { return scaledQuantity(quantity) == 0; }

    // amount × quantity, rounded half up.
    static qint64 times(qint64 amount, double quantity);
    // amount ÷ quantity, rounded half up; 0 when the quantity is zero (callers
    // refuse a zero quantity before they divide by it).
    static qint64 divide(qint64 amount, double quantity);
    // numerator ÷ denominator, rounded half up; 0 when the denominator is 0.
    static qint64 divRoundHalfUp(qint64 numerator, qint64 denominator);
    // numerator ÷ denominator, truncated toward zero; 0 when the denominator is 0.
    static qint64 divTruncate(qint64 numerator, qint64 denominator);
    // a × b ÷ c without overflow, truncated toward zero / rounded half up; 0 when c is 0.
    static qint64 mulDivTruncate(qint64 a, qint64 b, qint64 c);
    static qint64 mulDivRoundHalfUp(qint64 a, qint64 b, qint64 c);

    // The share of a value given in hundredths of a percent (1000 = 10 %),
    // rounded half up: percentOf(999, 1000) is 100, percentOf(333, 1000) is 33.
    static qint64 percentOf(qint64 value, qint64 hundredthsOfPercent);
    // A plain percent (20.0 = 20 %) in hundredths of a percent, rounded half up.
    static qint64 hundredthsOfPercent(double percent);

    // Whether the value fits the 32-bit money fields of the records.
    static bool fits(qint64 value);
    // The value as a money field; throws TextException when it does not fit.
    static int toField(qint64 value);
};
