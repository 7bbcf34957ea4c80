// The wide formatter and the string utilities.
#include <cstdarg>
#include <cstdlib>
#include <gtest/gtest.h>

#include "utils/encodings.h"
#include "utils/string_conversions.h"
#include "utils/string_utils.h"
#include "utils/wide_format.h"

using namespace Rvk10::Utils;
using StringUtils::format;

TEST(WideFormat, Conversions)
{
    // Filled while the table below is being built, by the row that contains %n.
    int counted = 0;
    // All the calls run while the array is initialized, before the first comparison. The rows fix
    // this formatter's own rules, which are not those of printf everywhere: a zero flag wins over
    // a minus flag ("%-05d" of 7 is 00007), a precision drops the width ("%05.3d" is 007), a half
    // is rounded up in size (2.5 becomes 3), at most nine decimals are written, and %e writes
    // nothing. In "%04d" the sign takes one of the four places, so -5 becomes -005.
    const struct {
        std::wstring actual;
        std::wstring expected;
    } cases[] = {
        {format(L"%02X", 10), L"0A"},
        {format(L"%08X", 0x1234), L"00001234"},
        {format(L"%04d", -5), L"-005"},
        {format(L"%5d", 42), L"   42"},
        {format(L"%-5d|", 42), L"42   |"},
        {format(L"%+d", 5), L"+5"},
        {format(L"% d", 5), L" 5"},
        {format(L"%u", 4294967295U), L"4294967295"},
        {format(L"%x", -1), L"ffffffff"},
        {format(L"%lx", -1L), L"ffffffffffffffff"},
        {format(L"%.3d", 7), L"007"},
        {format(L"%05.3d", 7), L"007"},
        {format(L"%-05d", 7), L"00007"},
        {format(L"%lu", 18446744073709551615UL), L"8446744073709551615"},
        {format(L"%ls", static_cast<const wchar_t *>(nullptr)), L"<NULL>"},
        {format(L"%5ls", L"abc"), L"  abc"},
        {format(L"%s", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"), L"Привет"},
        {format(L"%c", 65), L"A"},
        {format(L"%lc", static_cast<wint_t>(0x2116)), L"\x2116"},
        {format(L"%ls", L"\x1F600"), L"\x1F600"},
        {format(L"%.2f", 1.05), L"1.05"},
        {format(L"%f", 0.5), L"0.500000"},
        {format(L"%.0f", 2.5), L"3"},
        {format(L"%08.2f", -1.5), L"-0001.50"},
        {format(L"%.12f", 0.25), L"0.250000000"},
        {format(L"%e%d", 1.5, 7), L"7"},
        {format(L"%lld", 5), L"d"},
        {format(L"ab%ncd%d", &counted, 3), L"abcd3"},
        {format(L"100%%"), L"100%"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.actual, c.expected);
    // "ab" stands before %n, hence 2. Storing the count takes only the pointer argument, so the %d
    // after it still gets 3.
    EXPECT_EQ(counted, 2);
}

TEST(WideFormat, BufferRule)
{
    // Room for three characters and the terminator.
    wchar_t buffer[4];
    EXPECT_EQ(wide_snprintf(buffer, 4, L"abc"), 3);
    EXPECT_EQ(std::wstring(buffer), L"abc");
    // A text exactly as long as the buffer is cut to "abc" and terminated, and the result equals
    // the buffer size. A result of 4 here therefore means that one character was lost.
    EXPECT_EQ(wide_snprintf(buffer, 4, L"abcd"), 4);
    EXPECT_EQ(std::wstring(buffer), L"abc");
    // Anything longer than the buffer size gives -1 instead of the length needed, so the result
    // cannot be used to size a second attempt.
    EXPECT_EQ(wide_snprintf(buffer, 4, L"abcde"), -1);
    EXPECT_EQ(wide_snprintf(buffer, 4, L"%ls", L"abcd"), 4);
    EXPECT_EQ(std::wstring(buffer), L"abc");
    // Size 0 follows the same rule: one character is more than 0 and gives -1, while an empty text
    // is exactly 0 long and gives 0.
    EXPECT_EQ(wide_snprintf(buffer, 0, L"x"), -1);
    EXPECT_EQ(wide_snprintf(buffer, 0, L""), 0);
    // format has no fixed limit visible to its callers: 300 wide and 1000 narrow characters come
    // back whole.
    const std::wstring long300 = format(L"%ls", std::wstring(300, L'x').c_str());
    EXPECT_EQ(long300.size(), 300u);
    EXPECT_EQ(format("%s-%d", "narrow", 3), "narrow-3");
    EXPECT_EQ(format("%s", std::string(1000, 'y').c_str()).size(), 1000u);
}

namespace {

// The format's UTF-8 appended to a text that was there before.
std::string appendedUtf8(const wchar_t *format, ...)
{
    // The text already there shows that wide_vformat_utf8 appends and leaves the earlier content
    // alone.
    std::string text = "was:";
    va_list args;
    va_start(args, format);
    // Here format is the parameter, which hides StringUtils::format inside this function.
    wide_vformat_utf8(text, format, args);
    va_end(args);
    return text;
}

std::string convertedWide(const std::wstring &text)
{
    // Carries the same prefix as appendedUtf8, so the two results can be compared as they are.
    return "was:" + Encodings::to_char(text, Encodings::UTF8);
}

}

// Formatting straight into UTF-8 gives what formatting wide and converting gives, also where the
// conversion ends early (a terminator, a character that is no scalar value).
TEST(WideFormat, Utf8AsTheWideTextConverted)
{
    // Each of these letters takes two bytes in UTF-8, so the 300 characters become 600 bytes.
    const std::wstring cyrillic300(300, L'\x0416');
    int counted = 0;
    // Some formats appear twice, once against the converted wide text and once against literal
    // bytes, so that agreement between the two ways is not the only evidence. After U+D800,
    // 0x110000 or a zero character nothing more is written, which is why "a", U+D800, "b|1" leaves
    // just "was:a". The literal is split before the b because b is a hex digit and would otherwise
    // join the escape.
    const struct {
        std::string actual;
        std::string expected;
    } cases[] = {
        {appendedUtf8(L"> %ls (%d) = %ls", L"COMMODITY_NAME", 65631, L"\"\x0427\x0430\x0439\""),
         convertedWide(format(L"> %ls (%d) = %ls", L"COMMODITY_NAME", 65631, L"\"\x0427\x0430\x0439\""))},
        {appendedUtf8(L"> %ls (%d) = %ls", L"COMMODITY_NAME", 65631, L"\"\x0427\x0430\x0439\""),
         "was:> COMMODITY_NAME (65631) = \"\xD0\xA7\xD0\xB0\xD0\xB9\""},
        {appendedUtf8(L"\x041E\x0448\x0438\x0431\x043A\x0430 %02Xh - %ls", 0x1A, L"x\x2116"),
         convertedWide(format(L"\x041E\x0448\x0438\x0431\x043A\x0430 %02Xh - %ls", 0x1A, L"x\x2116"))},
        {appendedUtf8(L"%ls|%d", L"a\xD800" L"b", 1), convertedWide(format(L"%ls|%d", L"a\xD800" L"b", 1))},
        {appendedUtf8(L"%ls|%d", L"a\xD800" L"b", 1), "was:a"},
        {appendedUtf8(L"%lc|%d", static_cast<wint_t>(0x110000), 1), "was:"},
        {appendedUtf8(L"a%lcb%d", static_cast<wint_t>(0), 2), convertedWide(format(L"a%lcb%d", static_cast<wint_t>(0), 2))},
        {appendedUtf8(L"a%lcb%d", static_cast<wint_t>(0), 2), "was:a"},
        {appendedUtf8(L"%ls!", L"\x1F600 x"), convertedWide(format(L"%ls!", L"\x1F600 x"))},
        {appendedUtf8(L"%s", "\xD0\x9F\xD1\x80"), "was:\xD0\x9F\xD1\x80"},
        {appendedUtf8(L"%5ls|%-4d|%.2ls|%08.2f", L"ab", 7, L"xyz", -1.5),
         convertedWide(format(L"%5ls|%-4d|%.2ls|%08.2f", L"ab", 7, L"xyz", -1.5))},
        {appendedUtf8(L"%ls", cyrillic300.c_str()), convertedWide(cyrillic300)},
        {appendedUtf8(L"%ls", static_cast<const wchar_t *>(nullptr)), "was:<NULL>"},
        {appendedUtf8(L"ab%ncd%d", &counted, 3), "was:abcd3"},
        {appendedUtf8(L""), "was:"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.actual, c.expected);
    // The four characters of "was:" are not counted: %n measures the output of this format alone.
    EXPECT_EQ(counted, 2);
}

TEST(StringUtils, SplitJoinTrimAlign)
{
    using V = std::vector<std::wstring>;
    // The second argument is a set of single separators, so their order does not matter. The flag
    // decides whether empty pieces stay: "a,,b;" gives two pieces without them and four with them,
    // the last being the one after the semicolon.
    EXPECT_EQ(StringUtils::split(L"a,,b;", L",;", false), (V{L"a", L"b"}));
    EXPECT_EQ(StringUtils::split(L"a,,b;", L";,", true), (V{L"a", L"", L"b", L""}));
    // An empty text is one empty piece when empty pieces are kept, and no piece at all otherwise.
    EXPECT_EQ(StringUtils::split(L"", L",", true), (V{L""}));
    EXPECT_TRUE(StringUtils::split(L"", L",", false).empty());
    EXPECT_EQ(StringUtils::join(V{L"a", L"b", L"c"}, L", "), L"a, b, c");
    EXPECT_EQ(StringUtils::join(V{L""}, L","), L",");
    // The flags choose the left and the right end, in that order.
    EXPECT_EQ(StringUtils::trim(L"  ab  ", true, true, L" "), L"ab");
    EXPECT_EQ(StringUtils::trim(L"  ab  ", false, true, L" "), L"  ab");
    EXPECT_EQ(StringUtils::trim(L"   ", true, false, L" "), L"");
    EXPECT_EQ(StringUtils::align(L"abc", 8, LIBRVK_ALIGNMENT_LEFT, L'.'), L"abc.....");
    EXPECT_EQ(StringUtils::align(L"abc", 8, LIBRVK_ALIGNMENT_RIGHT, L'.'), L".....abc");
    // Five places are to be filled; the odd one goes to the right, giving two dots before and
    // three after.
    EXPECT_EQ(StringUtils::align(L"abc", 8, LIBRVK_ALIGNMENT_CENTER, L'.'), L"..abc...");
    // A text wider than the field loses its end, even when aligned to the right.
    EXPECT_EQ(StringUtils::align(L"abcdef", 4, LIBRVK_ALIGNMENT_RIGHT, L'.'), L"abcd");
}

TEST(StringUtils, SplitByLength)
{
    using V = std::vector<std::wstring>;
    // Wrapping by words breaks at a space inside the first five characters even where "ab cd"
    // would just fit, and drops that space; by characters the space moves on to the next line, and
    // without wrapping only the first line remains. A word longer than the width is cut. "\r\n" is
    // one break, and a break at the end leaves an empty last line. Left alignment adds no trailing
    // spaces.
    const struct {
        std::wstring text;
        int width;
        librvk_alignment alignment;
        librvk_text_wrap wrap;
        V lines;
    } cases[] = {
        {L"ab cd ef", 5, LIBRVK_ALIGNMENT_LEFT, LIBRVK_TW_WORDS, {L"ab", L"cd ef"}},
        {L"ab cd ef", 5, LIBRVK_ALIGNMENT_LEFT, LIBRVK_TW_CHARS, {L"ab cd", L" ef"}},
        {L"ab cd ef", 5, LIBRVK_ALIGNMENT_LEFT, LIBRVK_TW_NONE, {L"ab cd"}},
        {L"ab cd ef", 5, LIBRVK_ALIGNMENT_RIGHT, LIBRVK_TW_WORDS, {L"  ab", L"cd ef"}},
        {L"abcdef", 4, LIBRVK_ALIGNMENT_LEFT, LIBRVK_TW_WORDS, {L"abcd", L"ef"}},
        {L"x\r\ny", 4, LIBRVK_ALIGNMENT_LEFT, LIBRVK_TW_WORDS, {L"x", L"y"}},
        {L"x\n", 4, LIBRVK_ALIGNMENT_LEFT, LIBRVK_TW_WORDS, {L"x", L""}},
        {L"", 4, LIBRVK_ALIGNMENT_LEFT, LIBRVK_TW_WORDS, {L""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StringUtils::splitByLength(c.text, c.width, c.alignment, c.wrap), c.lines) << c.text.size();
}

TEST(StringUtils, HexTextAndBytes)
{
    using B = std::vector<unsigned char>;
    bool ok = false;
    EXPECT_EQ(StringUtils::stringToArray(L"01 0a FF", L" ", &ok), (B{0x01, 0x0A, 0xFF}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(StringUtils::stringToArray(L"010aFF", L"", &ok), (B{0x01, 0x0A, 0xFF}));
    // With a separator each piece needs two digits, and without one the number of digits must be
    // even. Otherwise the result is empty and ok is false.
    EXPECT_TRUE(StringUtils::stringToArray(L"1 2", L" ", &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(StringUtils::stringToArray(L"010", L"", &ok).empty());
    EXPECT_FALSE(ok);
    // An empty text is valid and gives no bytes, so only ok, and not the empty result, tells a
    // failure.
    EXPECT_TRUE(StringUtils::stringToArray(L"", L" ", &ok).empty());
    EXPECT_TRUE(ok);
    const unsigned char pair[] = {0x01, 0xAB};
    EXPECT_EQ(StringUtils::arrayToString(pair, 2, L" "), L"01 AB");
    const unsigned char bcd[] = {0x12, 0x34};
    // Each half byte is one decimal digit, the high half first: 0x12 gives "12".
    EXPECT_EQ(StringUtils::bcd_bytes_to_string(bcd, 2), L"1234");
    const unsigned char raw[] = {0x41, 0x0D, 0xFF};
    EXPECT_EQ(StringUtils::printable(raw, 3, Encodings::CP866), L"A[0Dh][FFh]");
    EXPECT_EQ(StringUtils::printable(raw, 0, Encodings::CP866), L"");
    // Runs of shown bytes between marked ones, in each encoding: a code page's bytes each as
    // its character, a UTF-8 byte alone (so a sequence's bytes show as nothing).
    const unsigned char mixed[] = {0x1C, 0x8F, 0xE0, 0x20, 0x31, 0x1C, 0x1C, 0xC0, 0xFF, 0xD0, 0x9F};
    // The bytes 8F E0 show the difference: "Пр" in CP866, "Џа" in CP1251 and nothing in UTF8.
    const struct {
        Encodings::Encoding encoding;
        const wchar_t *text;
    } cases[] = {
        {Encodings::CP866, L"[1Ch]Пр 1[1Ch][1Ch]└[FFh]╨Я"},
        {Encodings::CP1251, L"[1Ch]Џа 1[1Ch][1Ch]А[FFh]Рџ"},
        {Encodings::UTF8, L"[1Ch] 1[1Ch][1Ch][FFh]"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(StringUtils::printable(mixed, sizeof mixed, c.encoding), c.text) << c.encoding;
        std::wstring byteByByte;
        for (const unsigned char b : mixed)
            byteByByte += StringUtils::printable(&b, 1, c.encoding);
        EXPECT_EQ(StringUtils::printable(mixed, sizeof mixed, c.encoding), byteByByte) << c.encoding;
    }
    // Every byte alone, and all of them in one run after what the line already holds, in every
    // encoding: a marked byte, nothing for a UTF-8 byte of 80 or above, else the byte's own
    // character in the encoding (nothing where it has none: CP1251's 98), and a run shows what
    // its bytes show one by one.
    unsigned char every[256];
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int b = 0; b < 256; ++b)
        every[b] = static_cast<unsigned char>(b);
    for (const Encodings::Encoding encoding :
         {Encodings::CP866, Encodings::CP1251, Encodings::UTF8, Encodings::P2_TEXT, Encodings::P2_STORED}) {
        std::string oneByOne = "> ";
        for (int b = 0; b < 256; ++b) {
            std::string expected;
            if (b < 0x20 || b == 0xFF) {
                expected = format("[%02Xh]", b);
            } else if (encoding != Encodings::UTF8 || b < 0x80) {
                const std::wstring character = Encodings::to_wchar(std::string(1, static_cast<char>(b)), encoding);
                // Byte 0 was already taken by the branch for marked bytes, so a zero character
                // here means that the encoding has none for this byte, and expected stays empty.
                if (character != std::wstring(1, L'\0'))
                    expected = Encodings::to_char(character, Encodings::UTF8);
            }
            std::string line;
            StringUtils::appendPrintable(line, every + b, 1, encoding);
            EXPECT_EQ(line, expected) << encoding << " byte " << b;
            oneByOne += expected;
        }
        std::string line = "> ";
        StringUtils::appendPrintable(line, every, 256, encoding);
        EXPECT_EQ(line, oneByOne) << encoding;
        // substr(2) takes off the "> " that was put in front for the append check.
        EXPECT_EQ(StringUtils::printable(every, 256, encoding), Encodings::to_wchar(oneByOne.substr(2), Encodings::UTF8))
            << encoding;
    }
    // Only digits count: an empty text is no number, and neither is one with a sign.
    EXPECT_FALSE(StringUtils::isNumber(L""));
    EXPECT_TRUE(StringUtils::isNumber(L"0123"));
    EXPECT_FALSE(StringUtils::isNumber(L"-1"));
}

TEST(StringUtils, VariablesConversionsAndBuffers)
{
    setenv("RVK10_TEST_VARIABLE", "/var", 1);
    unsetenv("RVK10_TEST_UNSET");
    EXPECT_EQ(StringUtils::replaceVariables(std::wstring(L"${RVK10_TEST_VARIABLE}/log")), L"/var/log");
    // A variable that is not set is replaced by nothing.
    EXPECT_EQ(StringUtils::replaceVariables(std::string("${RVK10_TEST_UNSET}x")), "x");
    // The closing brace belongs to the nearest "${" before it: the inner "${}" gives nothing and
    // the outer "${" stays. Without a closing brace the text is left as it is.
    EXPECT_EQ(StringUtils::replaceVariables(std::wstring(L"${${}")), L"${");
    EXPECT_EQ(StringUtils::replaceVariables(std::wstring(L"a${b")), L"a${b");
    bool ok = false;
    EXPECT_EQ(StringUtils::fromWString<int>(L"12", &ok), 12);
    EXPECT_TRUE(ok);
    // The whole text must be the number. A failure also returns 0, so ok is needed to tell it from
    // a real zero.
    EXPECT_EQ(StringUtils::fromWString<int>(L"12 ", &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(StringUtils::fromWString<int>(L"x", &ok), 0);
    EXPECT_FALSE(ok);
    // An unsigned char is written as a number, not as the character with that code.
    EXPECT_EQ(StringUtils::toWString(static_cast<unsigned char>(7)), L"7");
    std::wstring text = L"aXbX";
    // The inserted text is not searched again; otherwise replacing X by XX would never finish.
    StringUtils::replace(text, L"X", L"XX");
    EXPECT_EQ(text, L"aXXbXX");

    // Filled with marks so that places left untouched can be recognized.
    wchar_t buffer[4] = {L'#', L'#', L'#', L'#'};
    // The result is the room the whole text needs, three characters and the terminator, whatever
    // size was given. Of the two places one goes to "a" and one to the terminator.
    EXPECT_EQ(StringUtils::wstringToBuff(L"abc", buffer, 2), 4);
    EXPECT_EQ(std::wstring(buffer), L"a");
    EXPECT_EQ(StringUtils::wstringToBuff(L"abc", nullptr, 2), 4);
    buffer[0] = L'#';
    // With size 0 not even a terminator is written.
    EXPECT_EQ(StringUtils::wstringToBuff(L"abc", buffer, 0), 4);
    EXPECT_EQ(buffer[0], L'#');
}
