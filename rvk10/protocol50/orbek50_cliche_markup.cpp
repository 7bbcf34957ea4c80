#include "protocol50/orbek50_cliche_markup.h"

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

}
