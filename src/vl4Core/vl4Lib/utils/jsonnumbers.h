#pragma once

#include <QJsonValue>

#include <cmath>
#include <limits>

// Whole numbers read from JSON members (flow parameters, settings, synchronised records).
namespace JsonNumbers {

// A JSON number with a whole value in the 32-bit range, else `fallback`.
inline int int32Of(const QJsonValue& value, int fallback = 0)
{
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return fallback;
    return int(number);
}

// A JSON number with a whole value in the 64-bit range, else `fallback`.
inline qint64 int64Of(const QJsonValue& value, qint64 fallback = 0)
{
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    // 2^63 is the first double beyond the range.
    constexpr double Limit = 9223372036854775808.0;
    if (!std::isfinite(number) || std::trunc(number) != number || number < -Limit || number >= Limit)
        return fallback;
    return qint64(number);
}

} // namespace JsonNumbers
