/*
 * Conversion goes through strtod_l with the shared C locale handle, or plain strtod when that
 * handle is null.
 */
#include "parse_double.h"

#include <cstdlib>

#include "c_locale.h"

namespace CLocale {

double parseDouble(const char *text, const char **end)
{
    char *stop = nullptr;
    const locale_t c = handle();
    const double value = c ? ::strtod_l(text, &stop, c) : std::strtod(text, &stop);
    if (end)
        *end = stop;
    return value;
}

}
