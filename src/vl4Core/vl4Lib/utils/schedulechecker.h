#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>

// Tests a weekly schedule of time windows: {"monday": [["09:00", "18:00"], ...], ...}.
// A day without an entry (or with an empty one) has no restriction. An
// interval whose start is later than its end runs over midnight; both ends
// are included and the end is the first instant of its minute.
class ScheduleChecker
{
public:
    ScheduleChecker();

    // Whether the current local time lies in the schedule.
    bool isNowInSchedule(const QJsonObject& schedule) const;
    // The same for a given local moment.
    bool isInSchedule(const QJsonObject& schedule, const QDateTime& moment) const;

    // 1 (Monday) .. 7 (Sunday) -> "monday" .. "sunday".
    QMap<int, QString> weekDayNames;
};
