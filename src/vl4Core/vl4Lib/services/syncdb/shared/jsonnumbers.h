#pragma once

#include <QJsonValue>

#include <climits>
#include <cmath>

// Whole numbers read from the members of synchronised records.
namespace SyncJson {

// A member read as a 32-bit integer: 0 when absent, not whole or out of range.
inline int int32Of(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || number < double(INT_MIN)
        || number > double(INT_MAX))
        return 0;
    return int(number);
}

// A member read as a 64-bit integer: 0 when absent or not whole.
inline qint64 int64Of(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    const qint64 integer = value.toInteger();
    return (std::isfinite(number) && double(integer) == number) ? integer : 0;
}

} // namespace SyncJson
