#include "config/pointtimezone.h"

#include <QRegularExpression>

QTimeZone PointTimeZone::of(const QString& setting)
{
    const QString text = setting.trimmed();
    if (text.isEmpty())
        return QTimeZone::systemTimeZone();
    if (text.compare(QLatin1String("UTC"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("GMT"), Qt::CaseInsensitive) == 0)
        return QTimeZone::utc();
    static const QRegularExpression offset(
        QStringLiteral("^(?:UTC|GMT)?\\s*([+-])(\\d{1,2})(?::?(\\d{2}))?$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = offset.match(text);
    if (match.hasMatch()) {
        const int hours = match.captured(2).toInt();
        const int minutes = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
        if (hours <= 14 && minutes < 60) {
            const int seconds = (hours * 3600 + minutes * 60) * (match.captured(1) == QLatin1String("-") ? -1 : 1);
            return QTimeZone(seconds);
        }
    }
    const QTimeZone named(text.toUtf8());
    return named.isValid() ? named : QTimeZone::systemTimeZone();
}

QDateTime PointTimeZone::parse(const QString& text, const QString& format, const QTimeZone& zone)
{
    QDateTime moment = QDateTime::fromString(text, format);
    if (!moment.isValid())
        return QDateTime();
    return QDateTime(moment.date(), moment.time(), zone);
}

QDateTime PointTimeZone::startOfDay(const QDate& date, const QTimeZone& zone)
{
    return date.startOfDay(zone);
}
