/*
 * Answers the program's wall-clock calls with the kernel's time plus one atomic offset, which the
 * test moves and each successful reading can move further. The three C entry points add it through
 * one shared function, so they agree; other clocks go straight to the kernel.
 */
#include "stepped_wall_clock.h"

#include <atomic>
#include <ctime>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

std::atomic<std::int64_t> offsetNs{0};
std::atomic<std::int64_t> eachReadingNs{0};

bool isWallClock(clockid_t clock)
{
    return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE;
}

// The system's clock, read past the definitions below.
int systemClock(clockid_t clock, timespec *at)
{
    // A raw system call: clock_gettime here would call the definition below and recurse without
    // end.
    return static_cast<int>(::syscall(SYS_clock_gettime, clock, at));
}

// The stepped wall clock; the step of each reading takes effect after it.
int wallClock(clockid_t clock, timespec *at)
{
    const int result = systemClock(clock, at);
    if (result != 0)
        return result;
    const std::int64_t ns = static_cast<std::int64_t>(at->tv_sec) * 1000000000 + at->tv_nsec + offsetNs.load();
    at->tv_sec = static_cast<time_t>(ns / 1000000000);
    at->tv_nsec = static_cast<long>(ns % 1000000000);
    // Division truncates towards zero, so a sum before 1970 leaves a negative remainder: -1.5 s
    // gives -1 and -500000000, turned into -2 and 500000000.
    if (at->tv_nsec < 0) {
        at->tv_nsec += 1000000000;
        --at->tv_sec;
    }
    offsetNs += eachReadingNs.load();
    return 0;
}

}

extern "C" int clock_gettime(clockid_t clock, timespec *at) noexcept
{
    return isWallClock(clock) ? wallClock(clock, at) : systemClock(clock, at);
}

extern "C" int gettimeofday(timeval *__restrict at, void *__restrict) noexcept
{
    timespec now{};
    const int result = wallClock(CLOCK_REALTIME, &now);
    if (result == 0) {
        at->tv_sec = now.tv_sec;
        at->tv_usec = static_cast<suseconds_t>(now.tv_nsec / 1000);
    }
    return result;
}

extern "C" time_t time(time_t *at) noexcept
{
    timespec now{};
    wallClock(CLOCK_REALTIME, &now);
    if (at)
        *at = now.tv_sec;
    return now.tv_sec;
}

namespace SteppedWallClock {

void step(std::int64_t milliseconds)
{
    offsetNs += milliseconds * 1000000;
}

void stepAfterEachReading(std::int64_t milliseconds)
{
    eachReadingNs = milliseconds * 1000000;
}

void reset()
{
    // Cleared first, or a reading between the two stores could move the offset off zero again.
    eachReadingNs = 0;
    offsetNs = 0;
}

}
