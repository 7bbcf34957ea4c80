/*
 * Checks the conversions between wide text and bytes in both directions against byte values
 * written out by hand. One test covers the code pages and device tables, the other the UTF-8 rules
 * for malformed input and for the limits of each sequence length.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "utils/encodings.h"

using namespace Rvk10::Utils::Encodings;

namespace {

// The length comes from the list, so a zero byte counts as content; from a plain literal the
// string would end there.
std::string bytes(std::initializer_list<unsigned char> list)
{
    return std::string(list.begin(), list.end());
}

}

TEST(Encodings, CodePagesAndDeviceTables)
{
    struct Case {
        std::wstring text;
        Encoding encoding;
        std::string bytes;
    };
    // The same word has other bytes in each code page. A character without a place in the table
    // can be replaced: the euro sign becomes a space in CP866, and both angle quotes become 0x22
    // in P2_TEXT. There 0x24 is the numero sign, so the dollar sign moves to 0xFC.
    const Case cases[] = {
        {L"Привет", CP866, bytes({0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2})},
        {L"Привет", CP1251, bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2})},
        {L"\x20AC", CP866, bytes({0x20})},
        {L"$5", P2_TEXT, bytes({0xFC, 0x35})},
        {L"\x00AB" L"A\x00BB", P2_TEXT, bytes({0x22, 0x41, 0x22})},
        {L"\x2116", P2_TEXT, bytes({0x24})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(to_char(c.text, c.encoding), c.bytes) << static_cast<int>(c.encoding);
    EXPECT_EQ(to_wchar(bytes({0xFC, 0x35}), P2_TEXT), L"$5");
    EXPECT_EQ(to_wchar(bytes({0x24}), P2_TEXT), L"\x2116");
    // A byte without a character gives one zero character, not an empty text.
    EXPECT_EQ(to_wchar(bytes({0x98}), CP1251), std::wstring(1, L'\0'));
    EXPECT_EQ(to_wchar(bytes({0x00, 0x1F, 0x80, 0x9F, 0xFD}), P2_STORED), L"АЯая\n");
    // P2_STORED converts from bytes only; the other direction gives an empty string.
    EXPECT_EQ(to_char(L"abc", P2_STORED), "");
    EXPECT_EQ(to_char(L"abc", static_cast<Encoding>(5)), "");
    EXPECT_EQ(to_wchar("abc", static_cast<Encoding>(5)), L"");
}

TEST(Encodings, Utf8StopsAtTheFirstBadSequenceAndKeepsSupplementaryCharacters)
{
    // 0xC3 needs a continuation byte and 0x28 is none, so the result ends before it and the valid
    // 0x42 is not picked up again.
    EXPECT_EQ(to_wchar(bytes({0x41, 0xC3, 0x28, 0x42}), UTF8), L"A");
    EXPECT_EQ(to_wchar(bytes({0xEF, 0xBB, 0xBF, 0x41}), UTF8), L"A");
    // A byte order mark is dropped before text but kept when it is all there is.
    EXPECT_EQ(to_wchar(bytes({0xEF, 0xBB, 0xBF}), UTF8), L"\xFEFF");
    // Three forms that look complete but are not allowed: an overlong zero, the surrogate U+D800,
    // and U+110000, one past the last code point.
    EXPECT_EQ(to_wchar(bytes({0xC0, 0x80}), UTF8), L"");
    EXPECT_EQ(to_wchar(bytes({0xED, 0xA0, 0x80}), UTF8), L"");
    EXPECT_EQ(to_wchar(bytes({0xF4, 0x90, 0x80, 0x80}), UTF8), L"");
    EXPECT_EQ(to_char(std::wstring(L"ab") + static_cast<wchar_t>(0xD800) + L"c", UTF8), "ab");
    EXPECT_EQ(to_char(std::wstring(1, static_cast<wchar_t>(0x110000)), UTF8), "");
    const std::wstring emoji = L"\x1F600 кот \x10FFFF";
    EXPECT_EQ(to_wchar(to_char(emoji, UTF8), UTF8), emoji);
    // 0x1F600 splits into the bits 000, 011111, 011000 and 000000, which gives F0, 9F, 98 and 80.
    EXPECT_EQ(to_char(L"\x1F600", UTF8), bytes({0xF0, 0x9F, 0x98, 0x80}));

    // Each length of a sequence at both of its ends, alone and between other characters.
    const struct {
        unsigned int c;
        std::vector<int> utf8;
    } bounds[] = {
        {0x01, {0x01}},
        {0x7F, {0x7F}},
        {0x80, {0xC2, 0x80}},
        {0x7FF, {0xDF, 0xBF}},
        {0x800, {0xE0, 0xA0, 0x80}},
        {0xD7FF, {0xED, 0x9F, 0xBF}},
        {0xE000, {0xEE, 0x80, 0x80}},
        {0xFFFF, {0xEF, 0xBF, 0xBF}},
        {0x10000, {0xF0, 0x90, 0x80, 0x80}},
        {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
    };
    for (const auto &b : bounds) {
        SCOPED_TRACE(b.c);
        const std::wstring alone(1, static_cast<wchar_t>(b.c));
        std::string expected;
        for (int byte : b.utf8)
            expected.push_back(static_cast<char>(byte));
        EXPECT_EQ(to_char(alone, UTF8), expected);
        // The neighbours show that the sequence has neither a byte too many nor one too few; D0 B6
        // is the Cyrillic letter between the two.
        EXPECT_EQ(to_char(L"a" + alone + L"ж" + alone, UTF8), "a" + expected + "\xD0\xB6" + expected);
    }
}
