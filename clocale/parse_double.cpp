#include "parse_double.h"

#include <charconv>
#include <limits>

namespace CLocale {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The decimal place of the first nonzero digit of a number text (digits, a
// point, an exponent; no sign): 0 for the units, negative below them; a text
// of zeros only gives -1.
long long leadingPlace(const char *from, const char *to)
{
    long long place = 0;
    bool seen = false;
    bool point = false;
    const char *at = from;
    for (; at != to && *at != 'e' && *at != 'E'; ++at) {
        if (*at == '.')
            point = true;
        else if (!seen && *at == '0')
            place -= point ? 1 : 0;
        else if (!seen) {
            seen = true;
            place = point ? place - 1 : 0;
        } else if (!point)
            ++place;
    }
    if (!seen)
        return -1;
    long long exponent = 0;
    if (at != to) {
        ++at;
        const bool negative = at != to && *at == '-';
        if (at != to && (*at == '-' || *at == '+'))
            ++at;
        for (; at != to && exponent < 1000000000LL; ++at)
            exponent = exponent * 10 + (*at - '0');
        exponent = negative ? -exponent : exponent;
    }
    return place + exponent;
}

}

double parseDouble(std::string_view text, const char **end)
{
    const char *at = text.data();
    const char *const last = text.data() + text.size();
    while (at != last && isBlank(*at))
        ++at;
    const bool negative = at != last && *at == '-';
    if (at != last && (*at == '+' || *at == '-'))
        ++at;
    double value = 0;
    std::from_chars_result read{at, std::errc::invalid_argument};
    // A second sign is no number ("+-1"), as strtod has it.
    if (at != last && *at != '+' && *at != '-')
        read = std::from_chars(at, last, value, std::chars_format::general);
    if (read.ec == std::errc::invalid_argument) {
        if (end)
            *end = text.data();
        return 0;
    }
    if (read.ec == std::errc::result_out_of_range)
        value = leadingPlace(at, read.ptr) >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    if (end)
        *end = read.ptr;
    return negative ? -value : value;
}

}
