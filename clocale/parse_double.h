#pragma once
// Numbers read as in the C locale, whatever locale the host process has set:
// a Qt program, for one, takes LC_NUMERIC from the environment, and under a
// decimal-comma locale strtod reads "12.5" as 12. Compiled into each driver
// library (neither links the other); the two libraries' numbers are read by
// this one code.

#include <string_view>

namespace CLocale {

// The double at the start of text, read as strtod reads it in the C locale whatever the
// process's locale: leading blanks, a sign, digits with '.' as the decimal point, an exponent,
// "inf", "infinity" and "nan". A value beyond the range of double gives infinity with its sign,
// one below it zero. Sets *end (when given) past the characters read, or to text.data() with
// 0 returned where no number starts the text.
double parseDouble(std::string_view text, const char **end = nullptr);

}
