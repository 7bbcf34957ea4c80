#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

namespace Rvk10::Utils {

// The library's own bounded printf for wide text: it writes into a caller's buffer of size
// wide characters (terminator included), never allocates, and returns the number of
// characters produced, or -1 when it had to stop because the buffer was full. A result that
// is negative or not smaller than size means the buffer was too small.
int wide_vsnprintf(wchar_t *buffer, unsigned long size, const wchar_t *format, va_list args);
int wide_snprintf(wchar_t *buffer, unsigned long size, const wchar_t *format, ...);
// The same conversions appended to out in UTF-8, as the wide text's conversion to UTF-8 gives
// them (up to its first terminator or first character that is no Unicode scalar value), without
// a wide text in between.
void wide_vformat_utf8(std::string &out, const wchar_t *format, va_list args);
// A wide text appended to out in UTF-8 as a "%ls" of it gives it (up to its first terminator or
// first character that is no Unicode scalar value).
void wide_append_utf8(std::string &out, std::wstring_view text);

// Flags of one conversion.
enum FormatFlags : unsigned {
    FormatMinus = 1,
    FormatPlus = 2,
    FormatSpace = 4,
    FormatZero = 8,
    FormatUpper = 16,
    FormatSigned = 32,
};

// The integer conversion of wide_vsnprintf: writes through put the magnitude of value (a
// signed value when FormatSigned is set) in the base with width, precision (negative: none)
// and flags. Returns nothing; put decides what is kept.
template<typename Put>
void fmtint(Put &&put, std::uint64_t value, int base, int width, int precision, unsigned flags)
{
    wchar_t sign = 0;
    std::uint64_t magnitude = value;
    if (flags & FormatSigned) {
        const auto signedValue = static_cast<std::int64_t>(value);
        if (signedValue < 0) {
            sign = L'-';
            magnitude = 0 - value;
        } else if (flags & FormatPlus) {
            sign = L'+';
        } else if (flags & FormatSpace) {
            sign = L' ';
        }
    }
    wchar_t digits[20];
    int count = 0;
    const wchar_t *alphabet = (flags & FormatUpper) ? L"0123456789ABCDEF" : L"0123456789abcdef";
    do {
        digits[count++] = alphabet[magnitude % static_cast<unsigned>(base)];
        magnitude /= static_cast<unsigned>(base);
    } while (magnitude != 0 && count < 19);
    if (precision < 0)
        precision = 0;
    int zeros = precision > count ? precision - count : 0;
    int spaces = width - (precision > count ? precision : count) - (sign ? 1 : 0);
    if (spaces < 0)
        spaces = 0;
    if (flags & FormatZero) {
        zeros = zeros > spaces ? zeros : spaces;
        spaces = 0;
    }
    if (!(flags & FormatMinus))
        for (int i = 0; i < spaces; ++i)
            put(L' ');
    if (sign)
        put(sign);
    for (int i = 0; i < zeros; ++i)
        put(L'0');
    while (count > 0)
        put(digits[--count]);
    if (flags & FormatMinus)
        for (int i = 0; i < spaces; ++i)
            put(L' ');
}

}
