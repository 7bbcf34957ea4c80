#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

// The time zone of the point of sale, from the "point" section's `timezone`:
// an IANA name ("Europe/Moscow"), "UTC"/"GMT", or an offset from UTC
// ("+03:00", "+0300", "+3", "UTC+3", "GMT+03:00"). An empty or unreadable
// setting gives the system's zone.
class PointTimeZone
{
public:
    static QTimeZone of(const QString& setting);

    // A local date-time text of the point read with a format, whatever the
    // system's zone; an invalid QDateTime when the text does not match it. A
    // time the point's clocks skipped is the moment it names at the offset
    // before the change.
    static QDateTime parse(const QString& text, const QString& format, const QTimeZone& zone);
    // The start (00:00) of a date in the zone.
    static QDateTime startOfDay(const QDate& date, const QTimeZone& zone);
};
