#include "classic/DeviceTime.h"

#include <ctime>

namespace oxdrv {

std::int64_t localDeviceTime(const DeviceTimeFields& f)
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    tm.tm_year = f.yearSince2000 + 100;
    tm.tm_mon = f.month - 1;
    tm.tm_mday = f.day;
    if (f.hour)
        tm.tm_hour = *f.hour;
    if (f.minute)
        tm.tm_min = *f.minute;
    if (f.second)
        tm.tm_sec = *f.second;
    // Daylight saving as on the register's date, not as now: a time in the
    // other half of the year would else come out an hour (Lord Howe: half
    // an hour) off, and a midnight on the day before.
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

} // namespace oxdrv
