#include "utils/encodings.h"

#include "utils/code_pages.h"

namespace Rvk10::Utils::Encodings {

namespace {

bool isScalarValue(unsigned long c)
{
    return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

std::string p2TextToBytes(const std::wstring &text)
{
    std::string result;
    result.reserve(text.size());
    for (wchar_t c : text) {
        if (c == 0)
            break;
        if (c == 0x00AB || c == 0x00BB)
            c = 0x0022;
        else if (c == 0x2261)
            c = 0x003D;
        result.push_back(static_cast<char>(wchar_to_char_ex(c, CodePages::P2_TEXT)));
    }
    return result;
}

}

// The text up to its first character that is no Unicode scalar value. The length is counted
// first, so that the bytes are written into place (task texts of some kilobytes pass here).
std::string wstr_to_utf8(const std::wstring &text)
{
    // Most texts (log lines among them) are ASCII: one byte per character, in one pass.
    std::size_t ascii = 0;
    while (ascii < text.size() && static_cast<unsigned int>(text[ascii]) < 0x80)
        ++ascii;
    if (ascii == text.size()) {
        std::string result(text.size(), '\0');
        for (std::size_t i = 0; i < ascii; ++i)
            result[i] = static_cast<char>(text[i]);
        return result;
    }
    std::size_t length = 0;
    std::size_t count = 0;
    for (wchar_t wc : text) {
        const unsigned long c = static_cast<unsigned long>(static_cast<unsigned int>(wc));
        if (!isScalarValue(c))
            break;
        length += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        ++count;
    }
    std::string result(length, '\0');
    char *out = result.data();
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned long c = static_cast<unsigned long>(static_cast<unsigned int>(text[i]));
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *out++ = static_cast<char>(0xE0 | (c >> 12));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *out++ = static_cast<char>(0xF0 | (c >> 18));
            *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return result;
}

std::size_t decodeUtf8Sequence(const std::string &bytes, std::size_t at, unsigned long &codePoint)
{
    const unsigned char lead = static_cast<unsigned char>(bytes[at]);
    std::size_t length;
    unsigned long minimum;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        codePoint = lead & 0x1F;
        length = 2;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        codePoint = lead & 0x0F;
        length = 3;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        codePoint = lead & 0x07;
        length = 4;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(bytes[at + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return codePoint < minimum || codePoint > 0x10FFFF ? 0 : length;
}

std::wstring utf8_to_wstr(const std::string &bytes)
{
    std::wstring result;
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    if (n >= 4 && static_cast<unsigned char>(bytes[0]) == 0xEF && static_cast<unsigned char>(bytes[1]) == 0xBB
        && static_cast<unsigned char>(bytes[2]) == 0xBF)
        i = 3;
    result.reserve(n - i);
    while (i < n) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            result.push_back(static_cast<wchar_t>(byte));
            ++i;
            continue;
        }
        unsigned long c = 0;
        const std::size_t length = decodeUtf8Sequence(bytes, i, c);
        if (length == 0 || !isScalarValue(c))
            break;
        result.push_back(static_cast<wchar_t>(c));
        i += length;
    }
    return result;
}

unsigned char wchar_to_char(wchar_t c, const wchar_t *upperTable)
{
    if (static_cast<unsigned int>(c) < 0x80)
        return static_cast<unsigned char>(c);
    for (int index = 0; index < 128; ++index)
        if (upperTable[index] == c)
            return static_cast<unsigned char>(0x80 + index);
    return 0x20;
}

std::string wstr_to_str_table(const std::wstring &text, const wchar_t *upperTable)
{
    std::string result;
    result.reserve(text.size());
    for (wchar_t c : text)
        result.push_back(static_cast<char>(wchar_to_char(c, upperTable)));
    return result;
}

std::wstring str_table_to_wstr(const std::string &bytes, const wchar_t *upperTable)
{
    std::wstring result;
    result.reserve(bytes.size());
    for (char b : bytes) {
        const unsigned char u = static_cast<unsigned char>(b);
        result.push_back(u < 0x80 ? static_cast<wchar_t>(u) : upperTable[u - 0x80]);
    }
    return result;
}

unsigned char wchar_to_char_ex(wchar_t c, const wchar_t *fullTable)
{
    if (!fullTable)
        return 0;
    for (int index = 0; index < 256; ++index)
        if (fullTable[index] == c)
            return static_cast<unsigned char>(index);
    return 0x20;
}

std::string wstr_to_str_table_ex(const wchar_t *text, const wchar_t *fullTable, int count)
{
    std::string result;
    if (!text)
        return result;
    for (int i = 0; count == -1 ? text[i] != 0 : i < count; ++i)
        result.push_back(static_cast<char>(wchar_to_char_ex(text[i], fullTable)));
    return result;
}

std::wstring str_table_to_wstr_ex(const std::string &bytes, const wchar_t *fullTable)
{
    std::wstring result;
    result.reserve(bytes.size());
    for (char b : bytes)
        result.push_back(fullTable[static_cast<unsigned char>(b)]);
    return result;
}

std::string to_char(const std::wstring &text, Encoding encoding)
{
    if (text.empty())
        return {};
    switch (encoding) {
    case CP866:
        return wstr_to_str_table(text, CodePages::CP866);
    case CP1251:
        return wstr_to_str_table(text, CodePages::CP1251);
    case UTF8:
        return wstr_to_utf8(text);
    case P2_TEXT:
        return p2TextToBytes(text);
    default:
        return {};
    }
}

std::wstring to_wchar(const std::string &bytes, Encoding encoding)
{
    if (bytes.empty())
        return {};
    switch (encoding) {
    case CP866:
        return str_table_to_wstr(bytes, CodePages::CP866);
    case CP1251:
        return str_table_to_wstr(bytes, CodePages::CP1251);
    case UTF8:
        return utf8_to_wstr(bytes);
    case P2_TEXT:
        return str_table_to_wstr_ex(bytes, CodePages::P2_TEXT);
    case P2_STORED:
        return str_table_to_wstr_ex(bytes, CodePages::P2_STORED);
    default:
        return {};
    }
}

}
