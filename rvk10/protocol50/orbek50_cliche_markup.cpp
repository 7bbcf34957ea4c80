#include "protocol50/orbek50_cliche_markup.h"

#include <cwchar>

#include "librvk10_constants.h"
#include "utils/exception.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

const wchar_t ALIGN_LEFT = L'\u21C7';
const wchar_t ALIGN_RIGHT = L'\u21C9';
const wchar_t ALIGN_CENTER = L'\u21CC';
const wchar_t PICTURE = L'\u00B6';
const wchar_t FEED = L'\u2193';
const wchar_t FONT = L'\u290A';
const wchar_t WIDE = L'\u00BB';

// The alignment a letter names; any other letter leaves it.
void setAlignment(wchar_t letter, std::wstring &alignment)
{
    if (letter == L'c')
        alignment = L"center";
    else if (letter == L'r')
        alignment = L"right";
    else if (letter == L'l')
        alignment = L"left";
}

}

std::vector<std::wstring> Orbek50ClicheMarkup::decode(const std::wstring &text)
{
    std::vector<std::wstring> lines;
    std::wstring line;
    std::wstring alignment = L"left";
    bool wide = false;
    const std::size_t size = text.size();
    // The character at i, or NUL past the end.
    const auto at = [&](std::size_t i) { return i < size ? text[i] : L'\0'; };
    std::size_t i = 0;
    while (i < size) {
        std::wstring piece;
        if (text[i] != L'\\') {
            piece = text[i];
            ++i;
        } else {
            const wchar_t next = at(i + 1);
            if (next == L'\\') {
                piece = L"\\";
                i += 2;
            } else if (next == L'a' && i + 2 < size) {
                const wchar_t c = text[i + 2];
                setAlignment(c, alignment);
                const bool beforePicture = at(i + 3) == L'\\' && at(i + 4) == L'p';
                if (!beforePicture) {
                    if (c == L'c')
                        piece = ALIGN_CENTER;
                    else if (c == L'r')
                        piece = ALIGN_RIGHT;
                    else if (c == L'l')
                        piece = ALIGN_LEFT;
                }
                i += 3;
            } else if ((next == L'f' || next == L'l') && i + 3 < size) {
                const wchar_t marker = next == L'f' ? FONT : FEED;
                piece = std::wstring(1, marker) + text[i + 2] + text[i + 3] + marker;
                i += 4;
            } else if (next == L'n') {
                lines.push_back(line);
                line.clear();
                i += 2;
            } else if (next == L'p' && i + 3 < size) {
                const int number = (text[i + 2] - L'0') * 10 + (text[i + 3] - L'0');
                piece = std::wstring(1, PICTURE) + std::to_wstring(number) + L"," + alignment + PICTURE;
                if (at(i + 4) == L'\\' && at(i + 5) == L'a' && i + 6 < size) {
                    setAlignment(text[i + 6], alignment);
                    i += 7;
                } else {
                    i += 4;
                }
            } else if (next == L's' && i + 4 < size) {
                const int count = (text[i + 3] - L'0') * 10 + (text[i + 4] - L'0');
                if (count > 0)
                    piece.assign(static_cast<std::size_t>(count), text[i + 2]);
                i += 5;
            } else if (next == L'w' && i + 2 < size) {
                wide = text[i + 2] == L'2';
                i += 3;
            } else if (next == L'z') {
                wide = false;
                i += 2;
            } else {
                // An unknown sequence (or one cut short): only the backslash goes.
                i += 1;
            }
        }
        for (wchar_t c : piece) {
            if (wide)
                line += WIDE;
            line += c;
        }
    }
    lines.push_back(line);
    return lines;
}

namespace {

Utils::Exception clicheError(const std::wstring &text = std::wstring())
{
    return Utils::Exception(LIBRVK_ERROR_INVALID_CLICHE_FORMAT, text);
}

std::wstring twoDigits(int value)
{
    wchar_t text[8];
    std::swprintf(text, 8, L"%02d", value);
    return text;
}

// A run of one character: literally below 5, else as repeats of at most 99.
void flushRun(std::wstring &output, std::wstring &run)
{
    if (run.size() < 5) {
        for (wchar_t c : run)
            output += c == L'\\' ? std::wstring(L"\\\\") : std::wstring(1, c);
    } else {
        for (std::size_t left = run.size(); left > 0;) {
            const std::size_t chunk = left > 99 ? 99 : left;
            output += L"\\s";
            output += run[0];
            output += twoDigits(static_cast<int>(chunk));
            left -= chunk;
        }
    }
    run.clear();
}

// The number between two markers: ASCII digits, at most 99.
int markedNumber(const std::wstring &text, const wchar_t *notNumber, const wchar_t *outOfRange)
{
    if (text.empty() || text.find_first_not_of(L"0123456789") != std::wstring::npos)
        throw clicheError(notNumber);
    if (text.size() > 9)
        throw clicheError(outOfRange);
    const long value = std::wcstol(text.c_str(), nullptr, 10);
    if (value > 99)
        throw clicheError(outOfRange);
    return static_cast<int>(value);
}

bool isDecimal(const std::wstring &text)
{
    return !text.empty() && text.size() < 10 && text.find_first_not_of(L"0123456789") == std::wstring::npos;
}

}

std::wstring Orbek50ClicheMarkup::encode(const std::wstring &line, int lineWidth)
{
    if (line.empty())
        return L" \\z";
    std::wstring output;
    std::wstring run;
    std::wstring alignment = L"\\al";
    wchar_t previous = 0;
    bool previousWide = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const wchar_t ch = line[i];
        const bool wide = ch == WIDE || (previous == WIDE && previousWide);
        if ((ch != WIDE && !run.empty() && ch != run[0]) || wide != previousWide)
            flushRun(output, run);
        if (wide != previousWide)
            output += wide ? L"\\w2" : L"\\w1";
        if (ch == PICTURE || ch == FEED || ch == FONT) {
            const std::size_t close = line.find(ch, i + 1);
            if (close == std::wstring::npos)
                throw clicheError();
            const std::wstring inner = line.substr(i + 1, close - i - 1);
            if (ch == PICTURE) {
                const std::size_t comma = inner.find(L',');
                if (comma == std::wstring::npos || inner.find(L',', comma + 1) != std::wstring::npos)
                    throw clicheError();
                const std::wstring number = inner.substr(0, comma);
                const std::wstring place = inner.substr(comma + 1);
                if (!isDecimal(number))
                    throw clicheError();
                std::wstring token;
                if (isDecimal(place)) {
                    const long offset = std::wcstol(place.c_str(), nullptr, 10);
                    token = offset < lineWidth / 3 ? L"\\al" : offset > (2 * lineWidth) / 3 ? L"\\ar" : L"\\ac";
                } else if (place == L"center") {
                    token = L"\\ac";
                } else if (place == L"left") {
                    token = L"\\al";
                } else if (place == L"right") {
                    token = L"\\ar";
                } else {
                    throw clicheError();
                }
                output += token + L"\\p" + twoDigits(static_cast<int>(std::wcstol(number.c_str(), nullptr, 10) % 100)) +
                          alignment;
            } else if (ch == FEED) {
                output += L"\\l" + twoDigits(markedNumber(inner, L"Значение промотки ЧЛ должно быть числом",
                                                           L"Допустимые значения количества пикселей для промотки - 0-99"));
            } else {
                output += L"\\f" + twoDigits(markedNumber(inner, L"Номер шрифта должен быть числом",
                                                           L"Допустимые значения номера шрифта - 0-99"));
            }
            i = close;
        } else if (ch == ALIGN_LEFT || ch == ALIGN_RIGHT || ch == ALIGN_CENTER) {
            alignment = ch == ALIGN_LEFT ? L"\\al" : ch == ALIGN_RIGHT ? L"\\ar" : L"\\ac";
            output += alignment;
        } else if (ch != WIDE) {
            run += ch;
        }
        previous = line[i];
        previousWide = wide;
    }
    flushRun(output, run);
    return output + L"\\z";
}

}
