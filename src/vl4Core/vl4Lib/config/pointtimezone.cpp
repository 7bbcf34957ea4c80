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
    // The fields are read as UTC ones: read as the system's local time, a
    // time its clocks skip (the hour of a change to summer time) would not be
    // read at all, although the point's zone has it.
    const QDateTime fields =
        QDateTime::fromString(text + QStringLiteral(" UTC"), format + QStringLiteral(" t"));
    if (!fields.isValid())
        return QDateTime();
    const QDateTime moment(fields.date(), fields.time(), zone);
    if (moment.isValid())
        return moment;
    // A time the point's clocks skipped: the moment it names at the offset
    // in force before the change (02:30 becomes 03:30 where 02:00 became 03:00).
    const int before = zone.offsetFromUtc(fields.addDays(-2));
    return fields.addSecs(-before).toTimeZone(zone);
}

QDateTime PointTimeZone::startOfDay(const QDate& date, const QTimeZone& zone)
{
    return date.startOfDay(zone);
}
