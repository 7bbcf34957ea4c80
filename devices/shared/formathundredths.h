#pragma once

#include <QString>

// An amount in hundredths as a text with exactly two decimals and a point:
// 12345 gives "123.45", -5 gives "-0.05", 0 gives "0.00". Exact for every
// qint64 (integer arithmetic, no floating point): 123456789 gives
// "1234567.89", 4000000000 "40000000.00".
QString formatHundredths(qint64 amount);
