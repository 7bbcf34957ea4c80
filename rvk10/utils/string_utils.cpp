#include "utils/string_utils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "utils/os_utils.h"
#include "utils/set.h"
#include "utils/symbol_set.h"
#include "utils/wide_format.h"

namespace Rvk10::Utils::StringUtils {

namespace {

template<typename Char>
std::vector<std::basic_string<Char>> splitT(const std::basic_string<Char> &text, const std::basic_string<Char> &separators,
                                            bool keepEmpty)
{
    const SymbolSet<Char> set(separators);
    std::vector<std::basic_string<Char>> result;
    std::basic_string<Char> field;
    for (Char c : text) {
        if (!set.contains(c)) {
            field.push_back(c);
            continue;
        }
        if (keepEmpty || !field.empty())
            result.push_back(field);
        field.clear();
    }
    if (keepEmpty || !field.empty())
        result.push_back(field);
    return result;
}

template<typename Char>
std::basic_string<Char> joinT(const std::vector<std::basic_string<Char>> &items, const std::basic_string<Char> &separator)
{
    std::basic_string<Char> result;
    for (const auto &item : items) {
        result += item;
        result += separator;
    }
    if (result.size() > separator.size())
        result.erase(result.size() - separator.size());
    return result;
}

template<typename Char>
std::basic_string<Char> trimT(const std::basic_string<Char> &text, bool left, bool right,
                              const std::basic_string<Char> &characters)
{
    const SymbolSet<Char> set(characters);
    std::size_t begin = 0;
    std::size_t end = text.size();
    if (left)
        while (begin < end && set.contains(text[begin]))
            ++begin;
    if (right)
        while (end > begin && set.contains(text[end - 1]))
            --end;
    return text.substr(begin, end - begin);
}

template<typename Char>
std::basic_string<Char> alignT(std::basic_string<Char> text, int width, librvk_alignment alignment, Char fill)
{
    const long length = static_cast<long>(text.size());
    if (alignment == LIBRVK_ALIGNMENT_RIGHT) {
        if (width - length > 0)
            text.insert(0, static_cast<std::size_t>(width - length), fill);
    } else if (alignment == LIBRVK_ALIGNMENT_CENTER) {
        const long front = (length + width) / 2 - length;
        if (front > 0)
            text.insert(0, static_cast<std::size_t>(front), fill);
        const long back = width - static_cast<long>(text.size());
        if (back > 0)
            text.append(static_cast<std::size_t>(back), fill);
    } else if (width - length > 0) {
        text.append(static_cast<std::size_t>(width - length), fill);
    }
    if (width >= 0 && text.size() > static_cast<std::size_t>(width))
        text.resize(static_cast<std::size_t>(width));
    return text;
}

template<typename Char>
std::vector<std::basic_string<Char>> splitByLengthT(const std::basic_string<Char> &text, int width,
                                                    librvk_alignment alignment, librvk_text_wrap wrap)
{
    using String = std::basic_string<Char>;
    if (width < 1)
        width = 1;
    const Char breaks[] = {' ', '.', ',', ';', '-', '?', '!', ')', '}', ']', 0};
    const SymbolSet<Char> breakSet(wrap == LIBRVK_TW_WORDS ? String(breaks) : String());
    const String space(1, Char(' '));

    std::vector<String> lines;
    String line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Char c = text[i];
        if (c == Char('\n') || c == Char('\r')) {
            lines.push_back(line);
            line.clear();
            if (c == Char('\r') && i + 1 < text.size() && text[i + 1] == Char('\n'))
                ++i;
            continue;
        }
        line.push_back(c);
    }
    lines.push_back(line);

    std::vector<String> result;
    const auto widthSize = static_cast<std::size_t>(width);
    for (const String &current : lines) {
        std::vector<String> pieces;
        if (current.size() <= widthSize) {
            pieces.push_back(current);
        } else {
            String piece;
            long lastBreak = -1;
            std::size_t i = 0;
            while (i < current.size()) {
                if (piece.size() < widthSize) {
                    if (breakSet.contains(current[i]))
                        lastBreak = static_cast<long>(piece.size());
                    piece.push_back(current[i]);
                    ++i;
                    continue;
                }
                if (lastBreak >= 0) {
                    const auto cut = static_cast<std::size_t>(lastBreak) + 1;
                    pieces.push_back(piece.substr(0, cut));
                    // Collection restarts with the character after the break character.
                    i -= piece.size() - cut;
                } else {
                    pieces.push_back(piece);
                }
                piece.clear();
                lastBreak = -1;
            }
            pieces.push_back(piece);
        }
        if (wrap == LIBRVK_TW_NONE)
            pieces.resize(1);
        for (const String &piece : pieces)
            result.push_back(trimT(alignT(piece, width, alignment, Char(' ')), false, true, space));
    }
    return result;
}

template<typename Char>
bool isHexSymbolT(Char c)
{
    static const Set<Char> HEXES = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F',
                                    'a', 'b', 'c', 'd', 'e', 'f'};
    return HEXES.contains(c);
}

template<typename Char>
int hexValue(Char c)
{
    if (c >= Char('0') && c <= Char('9'))
        return c - Char('0');
    if (c >= Char('a') && c <= Char('f'))
        return c - Char('a') + 10;
    return c - Char('A') + 10;
}

template<typename Char>
std::vector<unsigned char> stringToArrayT(const std::basic_string<Char> &text, const std::basic_string<Char> &separator,
                                          bool *ok)
{
    std::vector<std::basic_string<Char>> tokens;
    if (!separator.empty()) {
        tokens = splitT(text, separator, false);
    } else {
        for (std::size_t i = 0; i < text.size(); i += 2)
            tokens.push_back(text.substr(i, 2));
    }
    std::vector<unsigned char> bytes;
    bytes.reserve(tokens.size());
    for (const auto &token : tokens) {
        if (token.size() != 2 || !isHexSymbolT(token[0]) || !isHexSymbolT(token[1])) {
            if (ok)
                *ok = false;
            return {};
        }
        bytes.push_back(static_cast<unsigned char>(hexValue(token[0]) * 16 + hexValue(token[1])));
    }
    if (ok)
        *ok = true;
    return bytes;
}

template<typename Char>
std::basic_string<Char> replaceVariablesT(const std::basic_string<Char> &text,
                                          std::basic_string<Char> (*lookup)(const std::basic_string<Char> &))
{
    using String = std::basic_string<Char>;
    const String open{Char('$'), Char('{')};
    if (text.find(open) == String::npos)
        return text;
    String result;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t start = text.find(open, position);
        if (start == String::npos) {
            result.append(text, position, String::npos);
            break;
        }
        result.append(text, position, start - position);
        const std::size_t close = text.find(Char('}'), start + 2);
        if (close == String::npos) {
            result.append(text, start, String::npos);
            break;
        }
        const String name = text.substr(start + 2, close - start - 2);
        result += name == open ? open : lookup(name);
        position = close + 1;
    }
    return result;
}

std::string narrowEnvironment(const std::string &name)
{
    return Encodings::to_char(OSUtils::getEnv(Encodings::to_wchar(name, Encodings::UTF8)), Encodings::UTF8);
}

std::wstring wideEnvironment(const std::wstring &name)
{
    return OSUtils::getEnv(name);
}

template<typename Char>
void replaceT(std::basic_string<Char> &text, const std::basic_string<Char> &what, const std::basic_string<Char> &with)
{
    if (what.empty())
        return;
    std::size_t position = 0;
    while ((position = text.find(what, position)) != std::basic_string<Char>::npos) {
        text.replace(position, what.size(), with);
        position += with.size();
    }
}

}

int wstringToBuff(const std::wstring &text, wchar_t *buffer, int size)
{
    if (buffer && size >= 1) {
        const std::size_t n = std::min(static_cast<std::size_t>(size), text.size() + 1) - 1;
        text.copy(buffer, n);
        buffer[n] = 0;
    }
    return static_cast<int>(text.size() + 1);
}

std::vector<std::string> split(const std::string &text, const std::string &separators, bool keepEmpty)
{
    return splitT(text, separators, keepEmpty);
}

std::vector<std::wstring> split(const std::wstring &text, const std::wstring &separators, bool keepEmpty)
{
    return splitT(text, separators, keepEmpty);
}

std::string join(const std::vector<std::string> &items, const std::string &separator)
{
    return joinT(items, separator);
}

std::wstring join(const std::vector<std::wstring> &items, const std::wstring &separator)
{
    return joinT(items, separator);
}

std::string trim(const std::string &text, bool left, bool right, const std::string &characters)
{
    return trimT(text, left, right, characters);
}

std::wstring trim(const std::wstring &text, bool left, bool right, const std::wstring &characters)
{
    return trimT(text, left, right, characters);
}

std::string align(std::string text, int width, librvk_alignment alignment, char fill)
{
    return alignT(std::move(text), width, alignment, fill);
}

std::wstring align(std::wstring text, int width, librvk_alignment alignment, wchar_t fill)
{
    return alignT(std::move(text), width, alignment, fill);
}

std::vector<std::string> splitByLength(const std::string &text, int width, librvk_alignment alignment, librvk_text_wrap wrap)
{
    return splitByLengthT(text, width, alignment, wrap);
}

std::vector<std::wstring> splitByLength(const std::wstring &text, int width, librvk_alignment alignment,
                                        librvk_text_wrap wrap)
{
    return splitByLengthT(text, width, alignment, wrap);
}

std::vector<unsigned char> stringToArray(const std::string &text, const std::string &separator, bool *ok)
{
    return stringToArrayT(text, separator, ok);
}

std::vector<unsigned char> stringToArray(const std::wstring &text, const std::wstring &separator, bool *ok)
{
    return stringToArrayT(text, separator, ok);
}

std::wstring arrayToString(const unsigned char *bytes, unsigned long count, const std::wstring &separator)
{
    return Encodings::to_wchar(arrayToCString(bytes, count, Encodings::to_char(separator, Encodings::UTF8)),
                               Encodings::UTF8);
}

std::string arrayToCString(const unsigned char *bytes, unsigned long count, const std::string &separator)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string result;
    if (!bytes)
        return result;
    result.reserve(count * (2 + separator.size()));
    for (unsigned long i = 0; i < count; ++i) {
        result.push_back(digits[bytes[i] >> 4]);
        result.push_back(digits[bytes[i] & 0x0F]);
        result += separator;
    }
    if (result.size() > separator.size())
        result.erase(result.size() - separator.size());
    return result;
}

std::wstring bcd_bytes_to_string(const unsigned char *bytes, unsigned long count)
{
    return arrayToString(bytes, count, L"");
}

bool isNumber(const std::wstring &text)
{
    if (text.empty())
        return false;
    for (wchar_t c : text)
        if (c < L'0' || c > L'9')
            return false;
    return true;
}

bool isHexSymbol(char c)
{
    return isHexSymbolT(c);
}

bool isHexSymbol(wchar_t c)
{
    return isHexSymbolT(c);
}

std::wstring printable(const unsigned char *bytes, int count, Encodings::Encoding encoding)
{
    std::string text;
    appendPrintable(text, bytes, count, encoding);
    return Encodings::to_wchar(text, Encodings::UTF8);
}

void appendPrintable(std::string &out, const unsigned char *bytes, int count, Encodings::Encoding encoding)
{
    if (count <= 0 || !bytes)
        return;
    static const char digits[] = "0123456789ABCDEF";
    // In these encodings the bytes below 0x80 are ASCII: they go as they stand.
    const bool ascii = encoding == Encodings::CP866 || encoding == Encodings::CP1251 || encoding == Encodings::UTF8;
    const auto shown = [](unsigned char b) { return b >= 0x20 && b != 0xFF; };
    for (int i = 0; i < count;) {
        const unsigned char b = bytes[i];
        int end = i + 1;
        if (!shown(b)) {
            out += {'[', digits[b >> 4], digits[b & 0x0F], 'h', ']'};
        } else if (ascii && b < 0x80) {
            while (end < count && shown(bytes[end]) && bytes[end] < 0x80)
                ++end;
            out.append(reinterpret_cast<const char *>(bytes + i), static_cast<std::size_t>(end - i));
        } else if (encoding == Encodings::UTF8) {
            // A UTF-8 byte taken alone is no character: it shows as nothing.
            while (end < count && shown(bytes[end]) && bytes[end] >= 0x80)
                ++end;
        } else {
            // A code page maps byte by byte, so a run is decoded at once. A byte the code page
            // leaves without a character (its character 0) shows as nothing, and the bytes after
            // it still show.
            while (end < count && shown(bytes[end]) && !(ascii && bytes[end] < 0x80))
                ++end;
            const std::wstring text = Encodings::to_wchar(
                std::string(reinterpret_cast<const char *>(bytes + i), static_cast<std::size_t>(end - i)), encoding);
            for (std::size_t from = 0; from < text.size();) {
                const std::size_t none = std::min(text.find(L'\0', from), text.size());
                wide_append_utf8(out, std::wstring_view(text).substr(from, none - from));
                from = none + 1;
            }
        }
        i = end;
    }
}

std::string replaceVariables(const std::string &text)
{
    return replaceVariablesT<char>(text, &narrowEnvironment);
}

std::wstring replaceVariables(const std::wstring &text)
{
    return replaceVariablesT<wchar_t>(text, &wideEnvironment);
}

void replace(std::string &text, const std::string &what, const std::string &with)
{
    replaceT(text, what, with);
}

void replace(std::wstring &text, const std::wstring &what, const std::wstring &with)
{
    replaceT(text, what, with);
}

std::wstring _format(const wchar_t *format, va_list args)
{
    std::vector<wchar_t> buffer(256, 0);
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        errno = 0;
        const int result = wide_vsnprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        if (result < 0 && errno == EILSEQ)
            return {};
        if (result < 0 || static_cast<std::size_t>(result) >= buffer.size()) {
            buffer.assign(buffer.size() * 2, 0);
            continue;
        }
        return std::wstring(buffer.data());
    }
}

std::wstring format(const wchar_t *format, ...)
{
    va_list args;
    va_start(args, format);
    std::wstring result = _format(format, args);
    va_end(args);
    return result;
}

std::string _format(const char *format, va_list args)
{
    // Growth beyond this size only happens for a formatter failure other than a short buffer.
    constexpr std::size_t largest = std::size_t(1) << 26;
    std::vector<char> buffer(256, 0);
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        errno = 0;
        const int result = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        if (result < 0 && (errno == EILSEQ || buffer.size() >= largest))
            return {};
        if (result < 0 || static_cast<std::size_t>(result) >= buffer.size()) {
            std::size_t size = buffer.size() * 2;
            while (result >= 0 && size <= static_cast<std::size_t>(result))
                size *= 2;
            buffer.assign(size, 0);
            continue;
        }
        return std::string(buffer.data());
    }
}

std::string format(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = _format(format, args);
    va_end(args);
    return result;
}

}
