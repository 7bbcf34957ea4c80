#include "devices/shared/formathundredths.h"

QString formatHundredths(qint64 amount)
{
    // Unsigned, so that the magnitude of the smallest qint64 exists.
    const quint64 magnitude = amount < 0 ? 0 - quint64(amount) : quint64(amount);
    return QStringLiteral("%1%2.%3")
        .arg(amount < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}
