#include <gtest/gtest.h>

#include "utils/encodings.h"

using namespace Rvk10::Utils::Encodings;

namespace {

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
    EXPECT_EQ(to_wchar(bytes({0x98}), CP1251), std::wstring(1, L'\0'));
    EXPECT_EQ(to_wchar(bytes({0x00, 0x1F, 0x80, 0x9F, 0xFD}), P2_STORED), L"АЯая\n");
    EXPECT_EQ(to_char(L"abc", P2_STORED), "");
    EXPECT_EQ(to_char(L"abc", static_cast<Encoding>(5)), "");
    EXPECT_EQ(to_wchar("abc", static_cast<Encoding>(5)), L"");
}

TEST(Encodings, Utf8StopsAtTheFirstBadSequenceAndKeepsSupplementaryCharacters)
{
    EXPECT_EQ(to_wchar(bytes({0x41, 0xC3, 0x28, 0x42}), UTF8), L"A");
    EXPECT_EQ(to_wchar(bytes({0xEF, 0xBB, 0xBF, 0x41}), UTF8), L"A");
    EXPECT_EQ(to_wchar(bytes({0xEF, 0xBB, 0xBF}), UTF8), L"\xFEFF");
    EXPECT_EQ(to_wchar(bytes({0xC0, 0x80}), UTF8), L"");
    EXPECT_EQ(to_wchar(bytes({0xED, 0xA0, 0x80}), UTF8), L"");
    EXPECT_EQ(to_wchar(bytes({0xF4, 0x90, 0x80, 0x80}), UTF8), L"");
    EXPECT_EQ(to_char(std::wstring(L"ab") + static_cast<wchar_t>(0xD800) + L"c", UTF8), "ab");
    EXPECT_EQ(to_char(std::wstring(1, static_cast<wchar_t>(0x110000)), UTF8), "");
    const std::wstring emoji = L"\x1F600 кот \x10FFFF";
    EXPECT_EQ(to_wchar(to_char(emoji, UTF8), UTF8), emoji);
    EXPECT_EQ(to_char(L"\x1F600", UTF8), bytes({0xF0, 0x9F, 0x98, 0x80}));
}
