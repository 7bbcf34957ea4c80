#pragma once

// The percentage of a value, made whole by its first decimal digit: above 4
// rounds up (ceiling), otherwise down (floor). 2.45 gives 2, 2.5 gives 3; a
// negative result always goes down (-2.3 and -2.7 give -3).
int percentOf(int value, double percent);
