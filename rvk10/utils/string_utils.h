#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "librvk10_constants.h"
#include "utils/encodings.h"

namespace Rvk10::Utils::StringUtils {

// Copies at most size - 1 characters of text and a NUL into buffer (nothing when the buffer
// is null or size is below 1) and returns the size that holds the whole text with its NUL.
int wstringToBuff(const std::wstring &text, wchar_t *buffer, int size);

std::vector<std::string> split(const std::string &text, const std::string &separators, bool keepEmpty);
std::vector<std::wstring> split(const std::wstring &text, const std::wstring &separators, bool keepEmpty);
std::string join(const std::vector<std::string> &items, const std::string &separator);
std::wstring join(const std::vector<std::wstring> &items, const std::wstring &separator);
std::string trim(const std::string &text, bool left, bool right, const std::string &characters);
std::wstring trim(const std::wstring &text, bool left, bool right, const std::wstring &characters);
std::string align(std::string text, int width, librvk_alignment alignment, char fill);
std::wstring align(std::wstring text, int width, librvk_alignment alignment, wchar_t fill);
std::vector<std::string> splitByLength(const std::string &text, int width, librvk_alignment alignment,
                                       librvk_text_wrap wrap);
std::vector<std::wstring> splitByLength(const std::wstring &text, int width, librvk_alignment alignment,
                                        librvk_text_wrap wrap);

// Hexadecimal byte text: tokens of two hexadecimal digits, separated by any character of the
// separator (or cut in pairs when it is empty). Any bad token fails the whole text.
std::vector<unsigned char> stringToArray(const std::string &text, const std::string &separator, bool *ok);
std::vector<unsigned char> stringToArray(const std::wstring &text, const std::wstring &separator, bool *ok);
std::wstring arrayToString(const unsigned char *bytes, unsigned long count, const std::wstring &separator);
std::string arrayToCString(const unsigned char *bytes, unsigned long count, const std::string &separator);
std::wstring bcd_bytes_to_string(const unsigned char *bytes, unsigned long count);

bool isNumber(const std::wstring &text);
bool isHexSymbol(char c);
bool isHexSymbol(wchar_t c);

// Raw device bytes for the log, appended to a UTF-8 line: control bytes and FF as "[%02Xh]", the
// rest each as its character (a UTF-8 byte taken alone, and a byte the encoding has no
// character for, as nothing).
void appendPrintable(std::string &out, const unsigned char *bytes, int count, Encodings::Encoding encoding);
// The same as a wide text.
std::wstring printable(const unsigned char *bytes, int count, Encodings::Encoding encoding);

// Expands "${NAME}" references to environment variables ("${${}" writes "${").
std::string replaceVariables(const std::string &text);
std::wstring replaceVariables(const std::wstring &text);

// Replaces every occurrence of what (non-empty) from the front; replacements are not searched.
void replace(std::string &text, const std::string &what, const std::string &with);
void replace(std::wstring &text, const std::wstring &what, const std::wstring &with);

// printf-style formatting into a new string (the wide forms through wide_vsnprintf).
std::wstring format(const wchar_t *format, ...);
std::wstring _format(const wchar_t *format, va_list args);
std::string format(const char *format, ...);
std::string _format(const char *format, va_list args);

}
