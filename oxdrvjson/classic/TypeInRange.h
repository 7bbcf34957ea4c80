#pragma once
// Conversions of property values to the widths a command field takes, with
// the range check that turns a bad value into the "Invalid property" error
// (code -9) naming the property.

#include "classic/Property.h"
#include "messages/Localizer.h"
#include "printerprotocol/Exception.h"

#include <cstdint>
#include <type_traits>

namespace oxdrv {

[[noreturn]] inline void throwInvalidProperty(const char* name)
{
    throw OutOfRangeException(Localizer::getCommonMessage(FmtMessage::InvalidProperty, Localizer::currentLang(), name));
}

template <class Target, class Source, auto Min, auto Max>
Target to_TypeInRange(const Source& value, const char* name)
{
    if constexpr (requires { value.get(); }) {
        return to_TypeInRange<Target, std::remove_cvref_t<decltype(value.get())>, Min, Max>(value.get(), name);
    } else {
        if (value < static_cast<Source>(Min) || value > static_cast<Source>(Max))
            throwInvalidProperty(name);
        return static_cast<Target>(value);
    }
}

// The largest quantity (and FVLN value): six decimals below a million.
constexpr double kMaxQuantity = 999999.999999;

// The common instances.
constexpr std::uint64_t kMaxSum40 = (std::uint64_t{1} << 40) - 1;

inline std::uint64_t sumInRange(const Property<std::int64_t>& p, const char* name)
{
    return to_TypeInRange<std::uint64_t, std::int64_t, 0, static_cast<std::int64_t>(kMaxSum40)>(p.get(), name);
}

template <class P>
std::uint8_t byteInRange(const P& p, const char* name)
{
    return to_TypeInRange<std::uint8_t, std::remove_cvref_t<decltype(p.get())>, 0, 255>(p.get(), name);
}

template <class P>
std::uint16_t wordInRange(const P& p, const char* name)
{
    return to_TypeInRange<std::uint16_t, std::remove_cvref_t<decltype(p.get())>, 0, 65535>(p.get(), name);
}

inline double to_FloatTypeInRange(double value, double min, double max, const char* name)
{
    if (!(value >= min && value <= max))
        throwInvalidProperty(name);
    return value;
}

} // namespace oxdrv
