/*
 * Writes hundredths as a decimal with two places: -5 gives "-0.05".
 */
#include "utils/formathundredths.h"

QString formatHundredths(int amount)
{
    // Widened first, because negating the smallest int would overflow.
    const qint64 value = amount;
    const qint64 magnitude = value < 0 ? -value : value;
    return QStringLiteral("%1%2.%3")
        .arg(value < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}
