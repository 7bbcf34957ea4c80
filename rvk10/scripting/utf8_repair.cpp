/*
 * Turns text that may hold broken UTF-8 or encoded surrogates into valid UTF-8. A first pass looks
 * for defects and returns sound text as it is; otherwise a second pass decodes into wide
 * characters, replaces what is broken, and encodes the result again.
 */
#include "scripting/utf8_repair.h"

#include "utils/encodings.h"

namespace Rvk10::Scripts {

namespace {

// Whether every sequence of the text is valid UTF-8 of a scalar value (then it needs no repair).
bool isSoundUtf8(const std::string &text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        unsigned long c = 0;
        const std::size_t length = Utils::Encodings::decodeUtf8Sequence(text, i, c);
        if (length == 0 || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

}

std::string repairUtf8(const std::string &text)
{
    if (isSoundUtf8(text))
        return text;
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned long c = 0;
        const std::size_t length = Utils::Encodings::decodeUtf8Sequence(text, i, c);
        if (length == 0) {
            out.push_back(L'\uFFFD');
            // Only one byte is skipped, so decoding can resume at the next sound character; a cut
            // E2 82 gives two replacement characters.
            ++i;
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF) {
            unsigned long low = 0;
            const std::size_t next = i + length < text.size() ? Utils::Encodings::decodeUtf8Sequence(text, i + length, low) : 0;
            if (next && low >= 0xDC00 && low <= 0xDFFF) {
                // For D83D and DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
                out.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00)));
                i += length + next;
                continue;
            }
            c = 0xFFFD;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        out.push_back(static_cast<wchar_t>(c));
        i += length;
    }
    return Utils::Encodings::to_char(out, Utils::Encodings::UTF8);
}

}
