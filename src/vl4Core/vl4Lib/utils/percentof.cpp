/*
 * Scales value by percent, then rounds on the first decimal alone: 2.49 gives 2.
 */
#include "utils/percentof.h"

#include <cmath>

int percentOf(int value, double percent)
{
    const double y = (percent / 100.0) * value;
    const double firstDecimal = std::trunc((y - std::trunc(y)) * 10.0);
    return int(firstDecimal > 4 ? std::ceil(y) : std::floor(y));
}
