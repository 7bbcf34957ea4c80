/*
 * Decides whether a moment falls into a weekly schedule by turning it into local time, picking the
 * entry of its weekday and testing each interval in milliseconds since midnight. The first
 * interval that matches ends the search.
 */
#include "utils/schedulechecker.h"

#include <QJsonArray>
#include <QTime>

namespace {

// Milliseconds since midnight; an invalid time counts as earlier than any valid one.
int timeOfDay(const QJsonValue& value)
{
    const QTime time = value.isString() ? QTime::fromString(value.toString(), QStringLiteral("hh:mm")) : QTime();
    // With -1 an unreadable start means from midnight, and an unreadable end makes start > end, so
    // the interval lasts until the day ends; with both unreadable nothing matches.
    return time.isValid() ? time.msecsSinceStartOfDay() : -1;
}

} // namespace

ScheduleChecker::ScheduleChecker()
{
    weekDayNames = {{1, QStringLiteral("monday")},   {2, QStringLiteral("tuesday")}, {3, QStringLiteral("wednesday")},
                    {4, QStringLiteral("thursday")}, {5, QStringLiteral("friday")},  {6, QStringLiteral("saturday")},
                    {7, QStringLiteral("sunday")}};
}

bool ScheduleChecker::isNowInSchedule(const QJsonObject& schedule) const
{
    return isInSchedule(schedule, QDateTime::currentDateTime());
}

bool ScheduleChecker::isInSchedule(const QJsonObject& schedule, const QDateTime& moment) const
{
    const QDateTime local = moment.toLocalTime();
    const QJsonValue day = schedule.value(weekDayNames.value(local.date().dayOfWeek()));
    if (!day.isArray() || day.toArray().isEmpty())
        return true;
    const int now = local.time().msecsSinceStartOfDay();
    for (const QJsonValue& element : day.toArray()) {
        const QJsonArray interval = element.toArray();
        if (interval.size() < 2)
            continue;
        const int start = timeOfDay(interval.at(0));
        const int end = timeOfDay(interval.at(1));
        // For 22:00 to 06:00 the start is the larger, so either half suffices: 23:00 passes the
        // first test, 05:00 the second, 12:00 neither.
        const bool inside = start > end ? (now >= start || now <= end) : (start <= now && now <= end);
        if (inside)
            return true;
    }
    return false;
}
