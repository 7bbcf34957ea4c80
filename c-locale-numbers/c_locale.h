#pragma once
// The C locale as a handle, for the conversions of the driver libraries that must not follow the
// locale the host process has set (a Qt program takes LC_NUMERIC from the environment, and under
// a decimal-comma locale strtod reads "12.5" as 12 and printf writes 12.5 as "12,5").

#include <locale.h>

namespace CLocale {

// Made once and never freed (conversions use it until the process ends); null only where the
// system had no memory for it.
inline locale_t handle()
{
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

}
