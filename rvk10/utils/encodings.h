#pragma once

#include <string>

namespace Rvk10::Utils::Encodings {

// The byte encodings the driver meets: text goes to bytes and back only through these.
enum Encoding {
    CP866 = 0,
    CP1251 = 1,
    UTF8 = 2,
    P2_TEXT = 3,    // printed text, settings and cliche lines of protocol 2.x registers
    P2_STORED = 4,  // stored cliche lines and text settings of protocol 2.x registers (read only)
};

// Conversions never fail: a character without a byte becomes a space, malformed UTF-8 ends
// the text, an unknown encoding gives an empty result.
std::string to_char(const std::wstring &text, Encoding encoding);
std::wstring to_wchar(const std::string &bytes, Encoding encoding);

std::string wstr_to_utf8(const std::wstring &text);
std::wstring utf8_to_wstr(const std::string &bytes);
// The UTF-8 sequence at a position (surrogates allowed): its length, 0 when none is valid
// there (a broken, truncated or overlong sequence, or a value beyond U+10FFFF).
std::size_t decodeUtf8Sequence(const std::string &bytes, std::size_t at, unsigned long &codePoint);

// Table building blocks: an upper table holds the code points of the bytes 80..FF, a full
// table those of all 256 bytes.
unsigned char wchar_to_char(wchar_t c, const wchar_t *upperTable);
std::string wstr_to_str_table(const std::wstring &text, const wchar_t *upperTable);
std::wstring str_table_to_wstr(const std::string &bytes, const wchar_t *upperTable);
unsigned char wchar_to_char_ex(wchar_t c, const wchar_t *fullTable);
std::string wstr_to_str_table_ex(const wchar_t *text, const wchar_t *fullTable, int count);
std::wstring str_table_to_wstr_ex(const std::string &bytes, const wchar_t *fullTable);

}
