#include "utils/wide_format.h"

#include <cmath>
#include <cstdint>
#include <cwchar>
#include <string>

#include "utils/encodings.h"

namespace Rvk10::Utils {

namespace {

struct FormatOutput {
    wchar_t *buffer;
    unsigned long size;
    unsigned long count = 0;

    bool full() const { return count >= size; }
    void operator()(wchar_t c)
    {
        if (count < size) {
            buffer[count] = c;
            ++count;
        }
    }
    // How many of length characters still fit.
    std::size_t room(std::size_t length) const { return count + length <= size ? length : size - count; }
    void put(const wchar_t *text, std::size_t length)
    {
        for (std::size_t i = 0; i < length; ++i)
            (*this)(text[i]);
    }
};

// Appends the characters produced to a UTF-8 text as the wide text's conversion would give
// them: up to the first terminator (where the wide text ends) or the first character that is
// no Unicode scalar value (where its conversion ends). Counts every character produced.
struct Utf8Output {
    std::string &text;
    unsigned long count = 0;
    bool ended = false;

    static bool full() { return false; }
    static std::size_t room(std::size_t length) { return length; }
    void operator()(wchar_t c)
    {
        ++count;
        if (ended)
            return;
        const auto code = static_cast<std::uint32_t>(c);
        if (code < 0x80) {
            if (code == 0)
                ended = true;
            else
                text.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            const char bytes[2] = {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
            text.append(bytes, 2);
        } else if (code < 0x10000) {
            if (code >= 0xD800 && code <= 0xDFFF) {
                ended = true;
                return;
            }
            const char bytes[3] = {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                                   static_cast<char>(0x80 | (code & 0x3F))};
            text.append(bytes, 3);
        } else if (code <= 0x10FFFF) {
            const char bytes[4] = {static_cast<char>(0xF0 | (code >> 18)), static_cast<char>(0x80 | ((code >> 12) & 0x3F)),
                                   static_cast<char>(0x80 | ((code >> 6) & 0x3F)), static_cast<char>(0x80 | (code & 0x3F))};
            text.append(bytes, 4);
        } else {
            ended = true;
        }
    }
    // A run of characters: its ASCII head copied as it stands (the usual text), the rest one
    // by one.
    void put(const wchar_t *run, std::size_t length)
    {
        std::size_t i = 0;
        while (i < length && !ended) {
            char chunk[128];
            std::size_t ascii = 0;
            while (ascii < sizeof chunk && i + ascii < length && static_cast<std::uint32_t>(run[i + ascii]) - 1 < 0x7F) {
                chunk[ascii] = static_cast<char>(run[i + ascii]);
                ++ascii;
            }
            text.append(chunk, ascii);
            count += ascii;
            i += ascii;
            if (ascii < sizeof chunk && i < length)
                (*this)(run[i++]);
        }
        count += length - i;
    }
};

template<typename Output>
void formatString(Output &out, const wchar_t *text, std::size_t length, int width, int precision,
                  unsigned flags)
{
    if (precision >= 0 && static_cast<std::size_t>(precision) < length)
        length = static_cast<std::size_t>(precision);
    const long fill = width - static_cast<long>(length);
    if (!(flags & FormatMinus))
        for (long i = 0; i < fill; ++i)
            out(L' ');
    out.put(text, length);
    if (flags & FormatMinus)
        for (long i = 0; i < fill; ++i)
            out(L' ');
}

template<typename Output>
void formatFixed(Output &out, double value, int width, int precision, unsigned flags)
{
    if (precision < 0)
        precision = 6;
    const int fractionDigits = precision < 9 ? precision : 9;
    wchar_t sign = 0;
    double magnitude = value;
    if (std::signbit(value) && value != 0.0) {
        sign = L'-';
        magnitude = -value;
    } else if (flags & FormatPlus) {
        sign = L'+';
    } else if (flags & FormatSpace) {
        sign = L' ';
    }
    std::wstring body;
    if (std::isnan(magnitude)) {
        body = L"nan";
    } else if (std::isinf(magnitude) || magnitude >= 9223372036854775808.0) {
        body = L"inf";
    } else {
        auto integer = static_cast<std::uint64_t>(magnitude);
        std::uint64_t scale = 1;
        for (int i = 0; i < fractionDigits; ++i)
            scale *= 10;
        auto fraction = static_cast<std::uint64_t>(
            std::floor((magnitude - static_cast<double>(integer)) * static_cast<double>(scale) + 0.5));
        if (fraction >= scale) {
            ++integer;
            fraction -= scale;
        }
        auto append = [&body](wchar_t c) { body.push_back(c); };
        fmtint(append, integer, 10, 0, -1, 0);
        if (precision > 0) {
            body.push_back(L'.');
            fmtint(append, fraction, 10, fractionDigits, fractionDigits, 0);
        }
    }
    long fill = width - static_cast<long>(body.size()) - (sign ? 1 : 0);
    if (fill < 0)
        fill = 0;
    if (flags & FormatMinus) {
        if (sign)
            out(sign);
        for (wchar_t c : body)
            out(c);
        for (long i = 0; i < fill; ++i)
            out(L' ');
    } else if (flags & FormatZero) {
        if (sign)
            out(sign);
        for (long i = 0; i < fill; ++i)
            out(L'0');
        for (wchar_t c : body)
            out(c);
    } else {
        for (long i = 0; i < fill; ++i)
            out(L' ');
        if (sign)
            out(sign);
        for (wchar_t c : body)
            out(c);
    }
}

// The conversions of the format into out: the number of characters produced, or -1 when out
// was full first.
template<typename Output>
int formatInto(Output &out, const wchar_t *format, va_list args)
{
    const wchar_t *p = format ? format : L"";
    // Takes the next character of the format; false when the buffer is full first.
    auto next = [&](wchar_t &c) -> int {
        c = *p;
        if (c == 0)
            return 0;
        if (out.full())
            return -1;
        ++p;
        return 1;
    };
    wchar_t c;
    for (;;) {
        int taken = next(c);
        if (taken < 0)
            return -1;
        if (taken == 0)
            break;
        if (c != L'%') {
            // The text up to the next conversion in one piece, as far as out takes it.
            const wchar_t *from = p - 1;
            std::size_t length = 1;
            while (from[length] != 0 && from[length] != L'%')
                ++length;
            length = out.room(length);
            out.put(from, length);
            p = from + length;
            continue;
        }
        unsigned flags = 0;
        int width = 0;
        int precision = -1;
        wchar_t length = 0;
        taken = next(c);
        for (; taken > 0; taken = next(c)) {
            if (c == L'-')
                flags |= FormatMinus;
            else if (c == L'+')
                flags |= FormatPlus;
            else if (c == L' ')
                flags |= FormatSpace;
            else if (c == L'0')
                flags |= FormatZero;
            else if (c != L'#')
                break;
        }
        if (taken > 0 && c == L'*') {
            width = va_arg(args, int);
            if (width < 0) {
                flags |= FormatMinus;
                width = -width;
            }
            taken = next(c);
        } else {
            for (; taken > 0 && c >= L'0' && c <= L'9'; taken = next(c))
                width = width * 10 + (c - L'0');
        }
        if (taken > 0 && c == L'.') {
            taken = next(c);
            if (taken > 0 && c == L'*') {
                precision = va_arg(args, int);
                taken = next(c);
            } else if (taken > 0 && c >= L'0' && c <= L'9') {
                precision = 0;
                for (; taken > 0 && c >= L'0' && c <= L'9'; taken = next(c))
                    precision = precision * 10 + (c - L'0');
            }
        }
        if (taken > 0 && (c == L'h' || c == L'l' || c == L'L')) {
            length = c;
            taken = next(c);
        }
        if (taken < 0)
            return -1;
        if (taken == 0)
            break;
        switch (c) {
        case L'd':
        case L'i': {
            std::int64_t value;
            if (length == L'h')
                value = static_cast<short>(va_arg(args, int));
            else if (length == L'l')
                value = va_arg(args, long);
            else
                value = va_arg(args, int);
            fmtint(out, static_cast<std::uint64_t>(value), 10, width, precision, flags | FormatSigned);
            break;
        }
        case L'u':
        case L'o':
        case L'x':
        case L'X': {
            std::uint64_t value;
            if (length == L'h')
                value = static_cast<unsigned short>(va_arg(args, unsigned int));
            else if (length == L'l')
                value = va_arg(args, unsigned long);
            else
                value = va_arg(args, unsigned int);
            const int base = c == L'u' ? 10 : (c == L'o' ? 8 : 16);
            fmtint(out, value, base, width, precision, (flags & ~static_cast<unsigned>(FormatPlus | FormatSpace)) | (c == L'X' ? static_cast<unsigned>(FormatUpper) : 0U));
            break;
        }
        case L'p': {
            const auto value = reinterpret_cast<std::intptr_t>(va_arg(args, void *));
            fmtint(out, static_cast<std::uint64_t>(value), 16, width, precision, flags | FormatSigned);
            break;
        }
        case L'c':
            if (length == L'l')
                out(static_cast<wchar_t>(va_arg(args, wint_t)));
            else
                out(static_cast<wchar_t>(va_arg(args, int)));
            break;
        case L's':
            if (length == L'l') {
                const wchar_t *text = va_arg(args, const wchar_t *);
                if (!text)
                    text = L"<NULL>";
                formatString(out, text, std::wcslen(text), width, precision, flags);
            } else {
                const char *text = va_arg(args, const char *);
                const std::wstring wide = text ? Encodings::to_wchar(text, Encodings::UTF8) : L"<NULL>";
                formatString(out, wide.c_str(), wide.size(), width, precision, flags);
            }
            break;
        case L'f':
            formatFixed(out, va_arg(args, double), width, precision, flags);
            break;
        case L'e':
        case L'E':
        case L'g':
        case L'G':
            (void)va_arg(args, double);
            break;
        case L'n':
            if (length == L'h')
                *va_arg(args, short *) = static_cast<short>(out.count);
            else if (length == L'l')
                *va_arg(args, long *) = static_cast<long>(out.count);
            else
                *va_arg(args, int *) = static_cast<int>(out.count);
            break;
        case L'%':
            out(L'%');
            break;
        default:
            break;
        }
    }
    return static_cast<int>(out.count);
}

}

int wide_vsnprintf(wchar_t *buffer, unsigned long size, const wchar_t *format, va_list args)
{
    FormatOutput out{buffer, buffer ? size : 0};
    const int result = formatInto(out, format, args);
    if (result >= 0 && out.size > 0)
        buffer[out.count < out.size - 1 ? out.count : out.size - 1] = 0;
    return result;
}

void wide_vformat_utf8(std::string &out, const wchar_t *format, va_list args)
{
    Utf8Output text{out};
    formatInto(text, format, args);
}

void wide_append_utf8(std::string &out, std::wstring_view text)
{
    Utf8Output utf8{out};
    utf8.put(text.data(), text.size());
}

int wide_snprintf(wchar_t *buffer, unsigned long size, const wchar_t *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = wide_vsnprintf(buffer, size, format, args);
    va_end(args);
    return result;
}

}
