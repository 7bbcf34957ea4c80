#pragma once
// Reading a double from text independently of the process's locale: the
// terminal (and any other host) may have set LC_NUMERIC to a locale whose
// decimal point is a comma, which strtod would follow.

#include <string_view>

namespace oxtools {

// The double at the start of text, read as strtod reads it in the C locale:
// leading blanks, a sign, digits with '.' as the decimal point, an exponent,
// "inf", "infinity" and "nan". A value beyond the range of double gives
// infinity with its sign, one below it zero. Sets *end (when given) past the
// characters read, or to text.data() with 0 returned where no number starts
// the text.
double parseDouble(std::string_view text, const char** end = nullptr);

} // namespace oxtools
