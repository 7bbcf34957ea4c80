// The JSON interface's helpers on their own: path accessors, sums and
// quantities rounded half-up, dates, receipt lines, tag texts, pictures and
// the word converters.
#include "classic/classic_interface.h"
#include "json/ReceiptArguments.h"
#include "json/futils.h"
#include "json/jutils.h"
#include "decimal_comma_locale.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kkt_driver;

namespace {

// The two ways of having no value differ here: a missing path gives the caller's fallback or an
// empty text, while an object or array found where a plain value is wanted throws
// json::type_error.
TEST(JsonAccessors, ReadPathsWithFallbacks)
{
    const json task = json::parse(R"({"operator":{"name":"Анна","list":[1]},"n":5,"f":2.5,"t":true,"s":"-1","x":"12abc",
                                      "fl":"30.7","no":null,"arr":[1],"obj":{},"big":"99999999999999999999999"})");
    EXPECT_EQ(getJsonAsString(task, "operator.name"), "Анна");
    // The empty segment between two dots is skipped, so a doubled dot still reaches the same key.
    EXPECT_EQ(getJsonAsString(task, "operator..name"), "Анна");
    // Digits in a path do not index arrays, neither below a key nor at the root.
    EXPECT_TRUE(getJson(task, "operator.list.0").is_null());
    EXPECT_TRUE(getJson(json::array({1}), "0").is_null());
    EXPECT_EQ(getJsonAsString(task, "n"), "5");
    // A fraction turns into text with six decimals, so 2.5 does not come back as "2.5".
    EXPECT_EQ(getJsonAsString(task, "f"), "2.500000");
    EXPECT_EQ(getJsonAsString(task, "t"), "true");
    EXPECT_EQ(getJsonAsString(task, "no"), "");
    EXPECT_EQ(getJsonAsString(task, "missing"), "");
    EXPECT_THROW(getJsonAsString(task, "obj"), json::type_error);
    EXPECT_THROW(getJsonAsInt64(task, "arr", 0), json::type_error);

    // A text is read by its leading integer: "12abc" gives 12 and "30.7" is cut to 30. Without
    // leading digits, or beyond 64 bits, the fallback 7 comes back.
    EXPECT_EQ(getJsonAsInt64(task, "s", 7), -1);
    EXPECT_EQ(getJsonAsInt64(task, "x", 7), 12);
    EXPECT_EQ(getJsonAsInt64(task, "fl", 7), 30);
    EXPECT_EQ(getJsonAsInt64(task, "operator.name", 7), 7);
    EXPECT_EQ(getJsonAsInt64(task, "missing", 7), 7);
    EXPECT_EQ(getJsonAsInt64(task, "big", 7), 7);
    // "over" is 2^32 + 1, which plain narrowing would turn into 1. Values outside 32 bits must
    // give the fallback, while both limits themselves are still accepted.
    const json wide = json::parse(R"({"over":4294967297,"under":-2147483649,"low":-2147483648,"high":"2147483647"})");
    EXPECT_EQ(getJsonAsInt32(wide, "over", 7), 7);
    EXPECT_EQ(getJsonAsInt32(wide, "under", 7), 7);
    EXPECT_EQ(getJsonAsInt32(wide, "low", 7), -2147483648);
    EXPECT_EQ(getJsonAsInt32(wide, "high", 7), 2147483647);
    EXPECT_EQ(getJsonAsInt32(task, "s", 7), -1);
    EXPECT_TRUE(getJsonAsBool(task, "t", false));
    // The fallback is true here, so a false result proves that the value was read: "True" with a
    // capital and the number 1 do not count as true, yet they do not count as missing either.
    EXPECT_FALSE(getJsonAsBool(json::parse(R"({"b":"True"})"), "b", true));
    EXPECT_FALSE(getJsonAsBool(json::parse(R"({"b":1})"), "b", true));
    EXPECT_TRUE(getJsonAsBool(task, "missing", true));
    EXPECT_DOUBLE_EQ(getJsonAsDouble(task, "f", 0), 2.5);
    EXPECT_DOUBLE_EQ(getJsonAsDouble(task, "operator.name", -1), -1);
}

// A host in a Russian venue sets the process's numeric locale to one with a
// decimal comma: a task's numbers, as JSON numbers or as texts, read as they
// read in the C locale, and texts read as strtod reads them there (blanks, a
// sign, an exponent, the range).
TEST(JsonAccessors, NumbersReadTheSameUnderADecimalCommaLocale)
{
    // Each value is stored twice, as a JSON number under "n" and its index and as text under "t"
    // and its index. The text is written by fmt with a decimal point, whatever the locale.
    const double values[] = {12.5, 0.1, 1270.35, -3.000001, 999999999.999999, 1e12, 2.0000005, 1.2345675, 0};
    json task = json::object();
    for (std::size_t i = 0; i < std::size(values); ++i) {
        task["n" + std::to_string(i)] = values[i];
        task["t" + std::to_string(i)] = fmt::format("{}", values[i]);
    }
    // Reads in the order n0, t0, n1, t1, so two results compare place by place. The fallback -1 is
    // not among the values, so a failed read shows up as a difference.
    const auto readAll = [&] {
        std::vector<double> read;
        for (std::size_t i = 0; i < std::size(values); ++i) {
            read.push_back(getJsonAsDouble(task, "n" + std::to_string(i), -1));
            read.push_back(getJsonAsDouble(task, "t" + std::to_string(i), -1));
        }
        return read;
    };
    // This baseline has to be taken before the locale object below exists, while the process still
    // has its starting numeric locale.
    const std::vector<double> inC = readAll();

    const DecimalCommaLocale locale;
    if (!locale.problem().empty())
        GTEST_SKIP() << locale.problem();
    EXPECT_EQ(readAll(), inC);
    // Equal lists alone would also pass if both readings were wrong in the same way, for example
    // 12 for "12.5", so one value is compared with its literal.
    EXPECT_EQ(getJsonAsDouble(task, "t0", -1), 12.5);
}

TEST(JsonAccessors, SumsAndQuantitiesRoundHalfUpAtTheirScale)
{
    // The value is pasted unchanged into a JSON object, so escaped quotes make it a text and their
    // absence a number or literal. The expected result is the value times ten to the power of
    // scale.
    struct Case {
        const char* value;
        int scale;
        std::int64_t expected;
    } cases[] = {
        {"0.29", 2, 29},        {"100.509", 2, 10051}, {"100.504", 2, 10050},  {"150.75", 2, 15075},
        {"\"150.755\"", 2, 15076}, {"\"12.5abc\"", 2, 1250}, {"1.0000005", 6, 1000001}, {"2", 6, 2000000},
        {"-0.015", 2, -2},      {"\"abc\"", 2, -1},    {"null", 2, -1},         {"true", 2, -1},
    };
    // 0.29 times 100 is slightly below 29 in binary, so truncation would give 28. Halves move away
    // from zero on the negative side too: -0.015 is -1.5 hundredths and becomes -2. A text without
    // a number, null and true give the fallback -1.
    for (const Case& c : cases) {
        const json task = json::parse(std::string(R"({"v":)") + c.value + "}");
        EXPECT_EQ(getJsonAsScaled(task, "v", c.scale, -1), c.expected) << c.value;
    }
}

TEST(JsonTexts, DatesLinesAndTags)
{
    // With true the text is a date alone and means midnight UTC; with false it carries a time.
    // 10:20:30 adds 36000 + 1200 + 30 = 37230 seconds.
    EXPECT_EQ(convert_string_to_unixtime("2024.03.05", true), 1709596800);
    EXPECT_EQ(convert_string_to_unixtime("2024.03.05 10:20:30", false), 1709596800 + 37230);
    EXPECT_EQ(convert_string_to_unixtime("2024.03.15 00:00:00", false), 1710460800);
    // "Z" is UTC, whatever the local time zone.
    EXPECT_EQ(convert_unix_time_to_string(1709596800 + 37230), "2024-03-05T10:20:30Z");

    // The last argument drops empty parts. Even when they are kept, the closing separator adds no
    // empty part at the end.
    EXPECT_EQ(splitString("a,,b,", ',', false), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(splitString("a,,b,", ',', true), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(splitString("", ',', false).empty());

    // The 32 is 576 / 18, and the paddings below follow from it.
    g_fonts[0] = {1, 576, 18, 24}; // 32 characters per line
    // Five characters leave 27 blanks; the odd one goes to the left, giving 14 before and 13
    // after.
    EXPECT_EQ(align_text("abcde", 1, "center"), std::string(14, ' ') + "abcde" + std::string(13, ' '));
    EXPECT_EQ(align_text("abc", 1, "right"), std::string(29, ' ') + "abc");
    EXPECT_EQ(align_text("abc", 1, "left"), "abc");
    // Only the entry read for font 1 is filled in here; for font 3 the text comes back without
    // padding.
    EXPECT_EQ(align_text("abc", 3, "right"), "abc");
    EXPECT_EQ(align_text(std::string(32, 'x'), 1, "center"), std::string(32, 'x'));

    // The limit counts characters while position moves in bytes. With word wrap, six characters
    // would cut "defghi", so the line ends at the blank, which is consumed too: position 4.
    int position = 0;
    EXPECT_EQ(next_line("abc defghi", position, 6, true), "abc");
    EXPECT_EQ(position, 4);
    position = 0;
    EXPECT_EQ(next_line("abc defghi", position, 6, false), "abc de");
    EXPECT_EQ(position, 6);
    position = 0;
    // Cyrillic letters take two bytes in UTF-8, so four characters move position by 8.
    EXPECT_EQ(next_line("абвгдеёжзи", position, 4, false), "абвг");
    EXPECT_EQ(position, 8);
    position = 0;
    EXPECT_EQ(next_line("   abc", position, 2, true), "  "); // a break that would leave the line empty is none
    position = 7;
    EXPECT_THROW(next_line("abc", position, 2, true), std::out_of_range);

    // A four-byte header comes first, its last two bytes being the length, low byte first. A zero
    // byte inside the value is dropped, and a length of 9 with a single byte behind it gives an
    // empty text.
    EXPECT_EQ(get_tag_value_866({0xED, 0x03, 0x00, 0x00}), "");
    EXPECT_EQ(get_tag_value_866({0xED, 0x03, 0x03, 0x00, 0x80, 0x00, 0xF0}), "АЁ");
    EXPECT_EQ(get_tag_value_866({0xED, 0x03, 0x09, 0x00, 0x80}), "");
    EXPECT_EQ(ofd_error_code_description(3), "Неверный номер ФД");
    EXPECT_EQ(ofd_error_code_description(42), "Неизвестная ошибка");
}

TEST(JsonTexts, PicturesArePackedLowBitFirst)
{
    // One input byte is one pixel. Pixel 0 is the low bit of the first output byte (01) and pixel
    // 9 is bit 1 of the second (02).
    std::vector<unsigned char> row(10, 0);
    row[0] = 1;
    row[9] = 1;
    EXPECT_EQ(get_pix_line_data(row, 10, 0), "0102");
    EXPECT_EQ(get_pix_line_data(row, 10, 1), "");
    // 600 pixels would need 150 hex digits; the line is cut at 128, which is 64 bytes or 512
    // pixels.
    EXPECT_EQ(get_pix_line_data(std::vector<unsigned char>(600, 1), 600, 0), std::string(128, 'F'));
    const std::vector<unsigned char> picture(8 * 45, 1);
    // The first line counts from 1. The flag last starts as true, so finding it false after the
    // first block proves that the call wrote it.
    int first = 1, perBlock = 30, count = 0;
    bool last = true;
    EXPECT_EQ(get_pix_block_data(picture, first, perBlock, last, count, 8, 45), std::string(60, 'F'));
    EXPECT_EQ(count, 30);
    EXPECT_FALSE(last);
    first = 31;
    EXPECT_EQ(get_pix_block_data(picture, first, perBlock, last, count, 8, 45), std::string(30, 'F'));
    EXPECT_EQ(count, 15);
    EXPECT_TRUE(last);
}

// A fractional amount "a/b" of whole numbers is taken; a term with a sign,
// a decimal point or letters after its digits is refused as a whole instead
// of reaching the register as another number ("-1" was 2^64 - 1, "1.5" was 1).
TEST(JsonTexts, FractionalAmountsOfWholeNumbersOnly)
{
    struct Case {
        const char* text;
        int outcome; // 1 taken, 0 not two terms, -1 refused (std::invalid_argument)
    };
    // Blanks around a term are accepted, but not digits after an inner blank. 2^64 - 1 is the
    // largest term and 2^64 is refused. A wrong number of terms returns false without throwing,
    // while an empty term throws.
    const Case cases[] = {
        {"1/2", 1},     {" 3 / 4 ", 1},  {"18446744073709551615/1", 1}, {"1/2/3", 0}, {"1", 0},
        {"-1/2", -1},   {"1/-2", -1},    {"+1/2", -1},                  {"1.5/3", -1}, {"2x/3", -1},
        {"1/3 4", -1},  {"/2", -1},      {"1/ ", -1},                   {"a/b", -1},  {"18446744073709551616/1", -1},
    };
    for (const Case& c : cases) {
        classic_interface ci;
        if (c.outcome < 0)
            EXPECT_THROW(set_fractional_amount(ci, c.text), std::invalid_argument) << c.text;
        else
            EXPECT_EQ(set_fractional_amount(ci, c.text), c.outcome == 1) << c.text;
    }
}

TEST(JsonWords, ConvertExactlyAndWithLetterCase)
{
    EXPECT_EQ(convert_check_type("sellReturn"), 2);
    EXPECT_EQ(convert_check_type("Sell"), -1);
    EXPECT_EQ(convert_position_check_type("buy"), 3);
    // The receipt and item converters number differently: 3 is buyReturnCorrection in one and
    // buyCorrection in the other, so their results cannot be exchanged.
    EXPECT_EQ(convert_check_correction_type("buyReturnCorrection"), 3);
    EXPECT_EQ(convert_position_check_correction_type("buyCorrection"), 3);
    EXPECT_EQ(convert_taxation_type("patent"), 32);
    EXPECT_EQ(convert_tax("vat107"), 10);
    EXPECT_EQ(convert_tax("vat22"), -1);
    EXPECT_EQ(convert_payment_object("commodityWithMarking"), 33);
    EXPECT_EQ(convert_measurement_unit("otherUnits"), 255);
    EXPECT_EQ(convert_barcode_type("QR"), 3);
    EXPECT_EQ(convert_product_codes("f6"), 1325);
    // An unknown word gives 0 here, not the -1 of the converters above.
    EXPECT_EQ(convert_product_codes("f7"), 0);
    EXPECT_EQ(convert_item_estimated_status("0"), -1);
    // "4" is a valid status for this converter but is refused by convert_estimated_status below.
    EXPECT_EQ(convert_item_estimated_status("4"), 4);
    EXPECT_EQ(convert_item_estimated_status("255"), 255);
    EXPECT_EQ(convert_estimated_status("4"), -1);
    std::vector<_FISCAL_TAG> list;
    // An empty value adds no tag and returns 0, which is why the list holds one entry after two
    // calls.
    EXPECT_EQ(tag_list_add(list, 1227, ""), 0);
    EXPECT_EQ(tag_list_add(list, 1227, "Петров"), 1);
    ASSERT_EQ(list.size(), 1u);
    _FISCAL_TAG agent;
    get_agent_info(json::parse(R"({"agentInfo":{"payingAgent":{"phones":["+7999","+7888"]},"agents":["payingAgent","nobody"]}})"),
                   agent);
    // Each phone becomes a child tag of its own, in the order of the list. The assertion also
    // protects the indexing below.
    ASSERT_EQ(agent.children.size(), 2u);
    EXPECT_EQ(agent.children[1].tag, 1073);
    EXPECT_EQ(agent.children[1].value, "+7888");
}

} // namespace
