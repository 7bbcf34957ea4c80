// GS1 element strings and ECMAScript regular expressions.
#include <gtest/gtest.h>

#include "utils/exception.h"
#include "utils/gs1_parser.h"
#include "utils/reg_exp.h"

using namespace Rvk10::Utils;

namespace {

const std::string GS(1, GS1Parser::GS);

// The code and description of the parser's exception; {0, L""} means the code was parsed, so a
// case that wrongly succeeds shows up as 0 instead of 405.
std::pair<int, std::wstring> parseFailure(const std::string &code)
{
    try {
        GS1Parser::parseTags(code);
    } catch (const Exception &e) {
        return {e.code(), e.description()};
    }
    return {0, L""};
}

}

TEST(GS1, ElementsOfAMarkingCode)
{
    EXPECT_EQ(GS1Parser::GS1TagsCount, 480u);
    const std::string code = "0104601234567893" "21abcDEF" + GS + "91" "EE06" + GS + "92" "sign==";
    const auto tags = GS1Parser::parseTags(code);
    ASSERT_EQ(tags.size(), 4u);
    EXPECT_EQ(tags[0].tag, 1u);
    EXPECT_EQ(tags[0].value, "04601234567893");
    EXPECT_EQ(tags[1].tag, 21u);
    EXPECT_EQ(tags[1].value, "abcDEF");
    EXPECT_EQ(tags[2].tag, 91u);
    // The first GS stands at offset 24 (16 characters of the 01 element, then 8 of 21abcDEF), so
    // the position is 25, where the digits 91 begin and not their value.
    EXPECT_EQ(tags[2].position, code.find(GS) + 1);
    EXPECT_EQ(tags[3].tag, 92u);
    EXPECT_EQ(tags[3].value, "sign==");
    EXPECT_TRUE(GS1Parser::parseTags("").empty());
    const auto weight = GS1Parser::parseTags("3103000123");
    ASSERT_EQ(weight.size(), 1u);
    EXPECT_EQ(weight[0].tag, 3103u);
    const auto serial = GS1Parser::parseTags("21" + std::string(20, 'x') + "Z10abc");
    ASSERT_EQ(serial.size(), 2u) << "the character after a full variable value is passed over";
    EXPECT_EQ(serial[1].tag, 10u);
}

TEST(GS1, Failures)
{
    // A separator after the fixed-length 01 value and a leading letter both leave no digits to
    // read as a tag, hence tag 0. In the last case tag 11 is known, but its value holds letters.
    const struct {
        std::string code;
        std::wstring description;
    } cases[] = {
        {"0104601234567893" + GS, L"Неизвестный тег (0)"},
        {"x0104601234567893", L"Неизвестный тег (0)"},
        {"56781", L"Неизвестный тег (56781)"},
        {"11ABCDEF", L"Значение тега 11 не прошло проверку"},
    };
    for (const auto &c : cases) {
        const auto failure = parseFailure(c.code);
        EXPECT_EQ(failure.first, 405);
        EXPECT_EQ(failure.second, c.description);
    }
}

TEST(GS1, LooseSplitterAndRegularExpressions)
{
    EXPECT_TRUE(GS1Parser::parseTagsMetro("0104601234567893").empty());
    // The loose splitter drops what stands before the first GS (here xx) and takes an element
    // after each one; a code without GS gives none.
    const auto tags = GS1Parser::parseTagsMetro("xx" + GS + "95first" + GS + "96second");
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].tag, 95u);
    EXPECT_EQ(tags[0].value, "first");
    EXPECT_EQ(tags[1].tag, 96u);
    EXPECT_EQ(tags[1].value, "second");
    EXPECT_TRUE(RegExp::match("(\\d{6})$", "x123456"));
    EXPECT_FALSE(RegExp::match("(\\d{6})$", "12345"));
    try {
        RegExp::match("(", "x");
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.code(), 6);
        // rfind from position 0 tests for a prefix; the rest of the message is left unchecked.
        EXPECT_EQ(e.description().rfind(L"Ошибка регулярного выражения: ", 0), 0u);
    }
}
