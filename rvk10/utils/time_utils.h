#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace Rvk10::Utils::TimeUtils {

// Times are signed 64-bit seconds since 1970 read as UTC; ticks are milliseconds of the
// monotonic clock (from an unspecified start, never stepped with the wall clock): they measure
// time-outs and intervals, never a date.
std::uint64_t tickCount();
void msleep(int milliseconds);
// The pauses the calling thread has taken (msleep, and the waits that call notePause): a
// caller that pauses waits for something to change.
std::uint64_t pausesTaken();
void notePause();
bool wait(std::uint64_t start, std::uint64_t timeout);
std::int64_t tmToTime(std::tm *time);
std::tm timeToTm(std::int64_t time, bool *ok = nullptr);
int tzOffset(bool useMktime);
std::int64_t currentTime();
std::tm currentTimeTM();
std::tm currentUTCTimeTM();
std::string timeToString(std::int64_t time);
bool checkDiv(std::int64_t a, std::int64_t b, int minutes);

}
