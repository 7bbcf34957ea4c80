#include "utils/time_utils.h"

#include <cerrno>
#include <time.h>

namespace Rvk10::Utils::TimeUtils {

std::uint64_t tickCount()
{
    // The monotonic clock: a wall clock set by NTP or by hand (minutes or hours after boot on
    // a machine without a battery-backed clock) would end a time-out at once or make it last
    // as long as the step.
    timespec now {};
    if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return ~std::uint64_t(0);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

namespace {

thread_local std::uint64_t threadPauses = 0;

}

std::uint64_t pausesTaken()
{
    return threadPauses;
}

void notePause()
{
    ++threadPauses;
}

void msleep(int milliseconds)
{
    notePause();
    if (milliseconds <= 0)
        return;
    timespec request{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    timespec remaining{};
    while (::nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

bool wait(std::uint64_t start, std::uint64_t timeout)
{
    const std::uint64_t now = tickCount();
    const std::uint64_t distance = now >= start ? now - start : start - now;
    return distance < timeout;
}

std::int64_t tmToTime(std::tm *time)
{
    return static_cast<std::int64_t>(::timegm(time));
}

std::tm timeToTm(std::int64_t time, bool *ok)
{
    std::tm result {};
    const auto value = static_cast<time_t>(time);
    const bool good = ::gmtime_r(&value, &result) != nullptr;
    if (!good)
        result = std::tm {};
    if (ok)
        *ok = good;
    return result;
}

int tzOffset(bool useMktime)
{
    const time_t now = ::time(nullptr);
    std::tm local {};
    std::tm utc {};
    ::localtime_r(&now, &local);
    ::gmtime_r(&now, &utc);
    if (useMktime) {
        utc.tm_isdst = local.tm_isdst;
        return static_cast<int>(::mktime(&local) - ::mktime(&utc));
    }
    int offset = ((local.tm_hour - utc.tm_hour) * 60 + local.tm_min - utc.tm_min) * 60 + local.tm_sec - utc.tm_sec;
    const int dayDifference = local.tm_mday - utc.tm_mday;
    if (dayDifference == 1 || dayDifference < -1)
        offset += 86400;
    else if (dayDifference == -1 || dayDifference > 1)
        offset -= 86400;
    return offset;
}

std::int64_t currentTime()
{
    return static_cast<std::int64_t>(::time(nullptr)) + tzOffset(false);
}

std::tm currentTimeTM()
{
    const time_t now = ::time(nullptr);
    std::tm result {};
    ::localtime_r(&now, &result);
    return result;
}

std::tm currentUTCTimeTM()
{
    const time_t now = ::time(nullptr);
    std::tm result {};
    ::gmtime_r(&now, &result);
    return result;
}

std::string timeToString(std::int64_t time)
{
    bool ok = false;
    const std::tm broken = timeToTm(time, &ok);
    if (!ok)
        return {};
    char text[128];
    const std::size_t length = std::strftime(text, sizeof text, "%d.%m.%y %H:%M:%S", &broken);
    return std::string(text, length);
}

bool checkDiv(std::int64_t a, std::int64_t b, int minutes)
{
    const std::int64_t difference = a > b ? a - b : b - a;
    return difference <= static_cast<std::int64_t>(minutes) * 60;
}

}
