#pragma once

#include <cstdint>

// The wall clock of this test program, stepped at will: the program defines the C library's
// wall-clock readers (gettimeofday, time, clock_gettime for the real-time clocks), so that the
// driver's code linked into it reads the system's wall clock plus the offset that the test set,
// as on a terminal whose clock NTP or a manager steps. The monotonic clocks are left as they are.
namespace SteppedWallClock {

// Moves the wall clock by `milliseconds` now.
void step(std::int64_t milliseconds);
// Moves the wall clock by `milliseconds` after each of its readings from now on (a clock that is
// corrected again and again while the code under test runs): any two readings of the wall
// clock lie at least that far apart, whatever else in the program reads it in between.
void stepAfterEachReading(std::int64_t milliseconds);
// The system's wall clock again.
void reset();

}
