#pragma once

#include <locale>
#include <sstream>
#include <string>
#include <type_traits>

namespace Rvk10::Utils::StringUtils {

// Number to text with the stream's default format; one-byte integers and enumerations give
// their decimal number. In the C locale, whatever a host program made the C++ global one (no
// digit groups, a decimal point), and so is the reading below.
template<typename Char, typename T>
std::basic_string<Char> toBasicString(const T &value)
{
    std::basic_ostringstream<Char> stream;
    stream.imbue(std::locale::classic());
    if constexpr (std::is_enum_v<T>)
        stream << static_cast<long long>(value);
    else if constexpr (std::is_integral_v<T> && sizeof(T) == 1)
        stream << static_cast<int>(value);
    else
        stream << value;
    return stream.str();
}

template<typename T>
std::string toString(const T &value)
{
    return toBasicString<char>(value);
}

template<typename T>
std::wstring toWString(const T &value)
{
    return toBasicString<wchar_t>(value);
}

// Text to a value: succeeds only when the stream reads the whole text (leading white space
// skipped); otherwise *ok is false and the result is 0.
template<typename T, typename Char>
T fromBasicString(const std::basic_string<Char> &text, bool *ok)
{
    std::basic_istringstream<Char> stream(text);
    stream.imbue(std::locale::classic());
    T value{};
    stream >> value;
    const bool good = !stream.fail() && stream.eof();
    if (ok)
        *ok = good;
    return good ? value : T{};
}

template<typename T>
T fromString(const std::string &text, bool *ok = nullptr)
{
    return fromBasicString<T>(text, ok);
}

template<typename T>
T fromWString(const std::wstring &text, bool *ok = nullptr)
{
    return fromBasicString<T>(text, ok);
}

}
