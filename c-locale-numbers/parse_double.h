#pragma once
// Numbers read as in the C locale, whatever locale the host process has set. Compiled into each
// driver library (neither links the other); the two libraries' numbers are read by this one code.

namespace CLocale {

// strtod in the C locale: the double at the start of text, *end (when given) past the characters
// read, or at text with 0 returned where no number starts it.
double parseDouble(const char *text, const char **end = nullptr);

}
