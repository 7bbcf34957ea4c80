/*
 * Checks numbers read from register answers by form alone, giving -1 or an empty text for a
 * misfit. The text checks trim first and then rely on allDigits, which accepts just the characters
 * 0 to 9.
 */
#include "devices/kkt/registernumbers.h"

#include <cmath>

namespace Kkt {

namespace {

bool allDigits(const QString& text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    // An empty text passes the loop, so it is refused here.
    return !text.isEmpty();
}

} // namespace

qint64 wholeNumber(const QJsonValue& value)
{
    if (value.isString())
        return wholeNumber(value.toString());
    if (!value.isDouble())
        return -1;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number < 0 || number != std::floor(number) || number > 9007199254740992.0)
        return -1;
    return qint64(number);
}

qint64 wholeNumber(const QString& text)
{
    const QString digits = text.trimmed();
    // Fifteen digits fit both qint64 and the exact range of a double, so toLongLong() cannot
    // overflow. Leading zeros count towards the limit.
    if (!allDigits(digits) || digits.size() > 15)
        return -1;
    return digits.toLongLong();
}

qint64 documentNumber(qint64 number)
{
    return number >= 1 && number <= 4294967295LL ? number : -1;
}

QString registerNumber(const QString& text)
{
    const QString digits = text.trimmed();
    return digits.size() == 16 && allDigits(digits) ? digits : QString();
}

QString fiscalSign(const QString& text)
{
    const QString digits = text.trimmed();
    return digits.size() <= 10 && allDigits(digits) ? digits : QString();
}

} // namespace Kkt
