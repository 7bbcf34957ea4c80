#include "services/mathcore/money.h"

#include "exceptions/textexception.h"

#include <QCoreApplication>

#include <cmath>
#include <limits>

namespace {

using Wide = __int128;

// floor(a / b) for b > 0.
Wide floorDiv(Wide a, Wide b)
{
    Wide q = a / b;
    if (a % b != 0 && a < 0)
        --q;
    return q;
}

// a / b rounded half up (toward +infinity on a tie), b != 0.
Wide roundHalfUp(Wide a, Wide b)
{
    if (b < 0) {
        a = -a;
        b = -b;
    }
    return floorDiv(2 * a + b, 2 * b);
}

qint64 clamp64(Wide value)
{
    if (value > Wide(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    if (value < Wide(std::numeric_limits<qint64>::min()))
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

// A whole number worked out in floating point as a qint64. A value beyond any
// real quantity or percent (a trillion units and more, from a peer, the cloud
// or a broken row) is held at a bound instead of being converted out of a
// qint64's range, which is undefined and on this hardware gave the smallest
// qint64, so that a huge quantity made a negative amount. The bound leaves
// room to add a few such values (the keg's checks add two quantities).
qint64 heldWhole(double whole)
{
    constexpr qint64 Bound = qint64(1) << 61;
    if (whole >= double(Bound))
        return Bound;
    if (whole <= -double(Bound))
        return -Bound;
    return qint64(whole);
}

} // namespace

qint64 Money::scaledQuantity(double quantity)
{
    if (!std::isfinite(quantity))
        return 0;
    // floor(q * scale + 0.5): half up, also for negative quantities.
    return heldWhole(std::floor(quantity * double(QuantityScale) + 0.5));
}

qint64 Money::times(qint64 amount, double quantity)
{
    return clamp64(roundHalfUp(Wide(amount) * Wide(scaledQuantity(quantity)), Wide(QuantityScale)));
}

qint64 Money::divide(qint64 amount, double quantity)
{
    const qint64 scaled = scaledQuantity(quantity);
    if (scaled == 0)
        return 0;
    return clamp64(roundHalfUp(Wide(amount) * Wide(QuantityScale), Wide(scaled)));
}

qint64 Money::divRoundHalfUp(qint64 numerator, qint64 denominator)
{
    if (denominator == 0)
        return 0;
    return clamp64(roundHalfUp(Wide(numerator), Wide(denominator)));
}

qint64 Money::divTruncate(qint64 numerator, qint64 denominator)
{
    if (denominator == 0)
        return 0;
    return numerator / denominator;
}

qint64 Money::mulDivTruncate(qint64 a, qint64 b, qint64 c)
{
    if (c == 0)
        return 0;
    return clamp64((Wide(a) * Wide(b)) / Wide(c));
}

qint64 Money::mulDivRoundHalfUp(qint64 a, qint64 b, qint64 c)
{
    if (c == 0)
        return 0;
    return clamp64(roundHalfUp(Wide(a) * Wide(b), Wide(c)));
}

qint64 Money::percentOf(qint64 value, qint64 hundredthsOfPercent)
{
    return clamp64(roundHalfUp(Wide(value) * Wide(hundredthsOfPercent), Wide(10000)));
}

qint64 Money::hundredthsOfPercent(double percent)
{
    if (!std::isfinite(percent))
        return 0;
    return heldWhole(std::floor(percent * 100.0 + 0.5));
}

bool Money::fits(qint64 value)
{
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

int Money::toField(qint64 value)
{
    if (!fits(value))
        throw TextException(QCoreApplication::translate("QObject", "Сумма слишком велика"),
                            QCoreApplication::translate("QObject", "Проверьте цену и количество"));
    return int(value);
}
