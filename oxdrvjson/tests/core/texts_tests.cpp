// Texts of the driver: error tables in both languages, formatted messages,
// names of modes, money registers and commands; code-page conversions; sums
// and quantities from decimal text and doubles.
#include "io/Encodings.h"
#include "messages/Localizer.h"
#include "printerprotocol/Decimal.h"
#include "printerprotocol/Exception.h"

#include <gtest/gtest.h>

using namespace oxdrv;
using oxtools::Encodings;

// Pins the text layer that needs no connected register: messages looked up by code and language,
// conversions between UTF-8, Windows-1251 and code page 866, and decimal input turned into whole
// kopecks or millionths. Lookups without an entry return a fallback text, conversions put a
// substitute character for what they cannot map, and unusable sums come back as an empty optional.
// A change to a table or a rounding rule shows up here as a changed literal.
TEST(ErrorTexts, LookupOrderOfBothLanguages)
{
    // The lookups return C strings, so the _STREQ macros are needed; EXPECT_EQ would compare the
    // pointers.
    EXPECT_STREQ(Localizer::getErrorMessage(0, ru), "Ошибок нет");
    EXPECT_STREQ(Localizer::getErrorMessage(0, en), "No errors");
    EXPECT_STREQ(Localizer::getErrorMessage(1, ru),
                 "Неизвестная команда, неверный формат посылки или неизвестные параметры ");
    EXPECT_STREQ(Localizer::getErrorMessage(10, ru), "Некорректная команда");
    EXPECT_STREQ(Localizer::getErrorMessage(59, ru), "Переполнение накопления в смене");
    EXPECT_STREQ(Localizer::getErrorMessage(61, ru), "Смена не открыта – операция невозможна");
    EXPECT_STREQ(Localizer::getErrorMessage(48, ru), "ФН не отвечает");
    EXPECT_STREQ(Localizer::getErrorMessage(121, ru), "Ошибка часов");
    EXPECT_STREQ(Localizer::getErrorMessage(121, en), "Clock error");
    EXPECT_STREQ(Localizer::getErrorMessage(8, en), "FS no requested data");
    // 229 lies just past the last register code, and -20 is a negative code without a text of its
    // own. Both get the generic text in the requested language, while -9, -12 and -107 have their
    // own.
    EXPECT_STREQ(Localizer::getErrorMessage(229, en), "Unknown error");
    EXPECT_STREQ(Localizer::getErrorMessage(-20, ru), "Неопознанная ошибка");
    EXPECT_STREQ(Localizer::getErrorMessage(-9, ru), "Параметр вне диапазона");
    EXPECT_STREQ(Localizer::getErrorMessage(-12, en), "Not supported");
    EXPECT_STREQ(Localizer::getErrorMessage(-107, en), "Sale of goods at a price below or above the maximum retail price");
    // Every register code 0 to 228 of the table has an English text.
    for (int code : {2, 33, 55, 79, 80, 150, 213, 228})
        EXPECT_STRNE(Localizer::getErrorMessage(code, en), "Unknown error") << code;
}

TEST(ErrorTexts, ExceptionsCarryTheTextOfTheirCode)
{
    const BadCommandResultException e(51);
    EXPECT_EQ(e.code(), 51);
    // The exception takes no language argument, so the expected text is looked up in the current
    // language and not written as a literal.
    EXPECT_STREQ(e.what(), Localizer::getErrorMessage(51, Localizer::currentLang()));
    try {
        // The handler names the base type on purpose: code that catches BadCommandResultException
        // must also receive range errors, here with code -9, whose text is checked in the table
        // test above.
        throw OutOfRangeException("x");
    } catch (const BadCommandResultException& caught) {
        EXPECT_EQ(caught.code(), -9);
    }
}

TEST(FormattedMessages, BothLanguages)
{
    EXPECT_EQ(Localizer::getCommonMessage(FmtMessage::InvalidProperty, en, "CheckType"), "Invalid property CheckType");
    // The fraction is padded to two digits, so 12 and 5 give 12,05 and not 12,5; the separator
    // follows the language.
    EXPECT_EQ(Localizer::getCommonMessage(FmtMessage::MoneyAmount, ru, 12, 5), "12,05");
    EXPECT_EQ(Localizer::getCommonMessage(FmtMessage::MoneyAmount, en, 12, 5), "12.05");
    EXPECT_EQ(Localizer::getCommonMessage(FmtMessage::NotImplemented, ru), "Не реализовано ");
    // The cast makes a message number without a text; the lookup must answer with the fallback and
    // not read past its table.
    EXPECT_EQ(Localizer::getCommonMessage(static_cast<FmtMessage>(99), en), "Unknown error");
}

TEST(Names, ModesRegistersAndCommands)
{
    EXPECT_STREQ(Localizer::deviceModeName(24, en), "Opened document: buy");
    EXPECT_STREQ(Localizer::deviceModeName(16, ru), "Неизвестный режим");
    EXPECT_STREQ(Localizer::deviceSubModeName(5, en), "Operation printing stage");
    EXPECT_STREQ(Localizer::cashRegisterName(224, ru), "Оборот по налогу Г с возврата покупок в смене");
    EXPECT_STREQ(Localizer::cashRegisterName(224, en), "Tax D turnover of buy refunds in day");
    EXPECT_STREQ(Localizer::cashRegisterName(185, en), "Discounts accumulation on sales in day");
    // Two different misses: 255 is still a register number but has no description, while 256 is
    // outside the range and gets the error text.
    EXPECT_STREQ(Localizer::cashRegisterName(255, en), "No description");
    EXPECT_STREQ(Localizer::cashRegisterName(256, ru), "Неопознанная ошибка");
    // A known command keeps its Russian name even when English is asked for; only the fallback for
    // an unknown command follows the language.
    EXPECT_STREQ(Localizer::commandName(0xFF01, en), "Запрос статуса ФН");
    EXPECT_STREQ(Localizer::commandName(0x04, en), "Unknown command");
    EXPECT_STREQ(Localizer::commandName(0x04, ru), "Неизвестная команда");
}

TEST(Language, FromTheEnvironmentAndTheLocale)
{
    EXPECT_EQ(languageFromText("en_US"), en);
    EXPECT_EQ(languageFromText("ru_RU"), ru);
    // An explicit setting that names no known language gives -1, so the caller can tell it from a
    // choice. A locale always has to yield a language here, so "C" gives English.
    EXPECT_EQ(languageFromText("de"), -1);
    EXPECT_EQ(languageFromLocale("ru_RU.UTF-8"), ru);
    EXPECT_EQ(languageFromLocale("C"), en);
}

TEST(Encodings, Utf8ToWindows1251ReplacesOnlyWhatItCannotMap)
{
    // Starts false, so the EXPECT_TRUE below proves that the call wrote the flag.
    bool ok = false;
    EXPECT_EQ(oxtools::as_bytes(Encodings::utf8_to_cp1251("Привет", &ok)), "\xCF\xF0\xE8\xE2\xE5\xF2");
    EXPECT_TRUE(ok);
    EXPECT_EQ(oxtools::as_bytes(Encodings::utf8_to_cp1251("1€")), "1\x88");
    // A character Windows-1251 lacks, an emoji, invalid bytes and a cut
    // sequence each become one '?'; the rest of the text stays.
    EXPECT_EQ(oxtools::as_bytes(Encodings::utf8_to_cp1251("a中b", &ok)), "a?b");
    EXPECT_FALSE(ok);
    EXPECT_EQ(oxtools::as_bytes(Encodings::utf8_to_cp1251("чай 🍵!", &ok)), "\xF7\xE0\xE9 ?!");
    EXPECT_EQ(oxtools::as_bytes(Encodings::utf8_to_cp1251(std::string("x\xFFy"))), "x?y");
    EXPECT_EQ(oxtools::as_bytes(Encodings::utf8_to_cp1251(std::string("ab\xD0"))), "ab?");
    // With a replacement passed explicitly the flag is true although a character was replaced, so
    // true does not mean that nothing was lost.
    EXPECT_EQ(oxtools::as_bytes(Encodings::utf8_to_cp1251("a中b", &ok, '*')), "a*b");
    EXPECT_TRUE(ok);
}

TEST(Encodings, Windows1251ToUtf8KeepsEveryByte)
{
    bool ok = true;
    // 0x98 is the one byte Windows-1251 leaves unassigned; it becomes '?' and clears the flag.
    EXPECT_EQ(Encodings::cp1251_to_utf8(oxtools::as_codepage<oxtools::_cp1251_char_traits>("\x41\x98\x42"), &ok), "A?B");
    EXPECT_FALSE(ok);
    std::string all;
    // Leaves out 0, and 0x98 because it could not come back from '?'. The other 254 bytes must
    // survive the way to UTF-8 and back unchanged.
    for (int b = 1; b < 256; ++b)
        if (b != 0x98)
            all.push_back(static_cast<char>(b));
    const auto back = Encodings::utf8_to_cp1251(Encodings::cp1251_to_utf8(oxtools::as_codepage<oxtools::_cp1251_char_traits>(all)));
    EXPECT_EQ(oxtools::as_bytes(back), all);
}

TEST(Encodings, CodePage866)
{
    // Includes Ё and ё, which lie outside the contiguous letter ranges in both code pages and
    // would be lost by a conversion that only shifts ranges.
    const std::string russian = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя";
    const auto cp1251 = Encodings::utf8_to_cp1251(russian);
    EXPECT_EQ(Encodings::cp866_to_cp1251(Encodings::cp1251_to_cp866(cp1251)), cp1251);
    EXPECT_EQ(oxtools::as_bytes(Encodings::utf8_to_cp866("Ёж")), "\xF0\xA6");
    EXPECT_EQ(oxtools::as_bytes(Encodings::cp1251_to_cp866(oxtools::as_codepage<oxtools::_cp1251_char_traits>("\xA0"))), " ");
    // Byte 0xFB is the square root sign, which comes out as a space here and not as '?'.
    EXPECT_EQ(Encodings::cp866_to_utf8(oxtools::as_codepage<oxtools::_cp866_char_traits>("\xFB")), " ");
}

TEST(Encodings, HexAndBase64)
{
    EXPECT_EQ(Encodings::hex_to_data("0A 1b:FF"), (std::vector<unsigned char>{0x0A, 0x1B, 0xFF}));
    // Two digits make a byte and a digit left over is dropped: "ABC" gives only 0xAB, and "F"
    // alone gives nothing.
    EXPECT_EQ(Encodings::hex_to_data("ABC"), (std::vector<unsigned char>{0xAB}));
    EXPECT_TRUE(Encodings::hex_to_data("F").empty());
    EXPECT_EQ(Encodings::data_to_hex(std::vector<unsigned char>{0xAB, 0x01}, {true, true}), "ab 01");
    EXPECT_EQ(Encodings::data_to_hex(std::vector<unsigned char>{}, {}), "");
    const auto decoded = Encodings::base64_decode("0J/RgNC40LLQtdGC");
    EXPECT_EQ(std::string(decoded.begin(), decoded.end()), "Привет");
    // Padding alone decodes to no bytes, while a character outside the alphabet throws.
    EXPECT_TRUE(Encodings::base64_decode("=").empty());
    EXPECT_THROW(Encodings::base64_decode("a$=="), std::invalid_argument);
}

// One row of the rounding table: the text as typed and the expected sum in hundredths. The pointer
// refers to a string literal, so rows can be copied freely.
struct MoneyCase {
    const char* text;
    std::int64_t kopecks;
};

// Exists only to give TEST_P its parameter type. The instances run under Table/Money, apart from
// the plain TEST(Money, ...) below, which has no parameter.
class Money : public ::testing::TestWithParam<MoneyCase> {};

TEST_P(Money, RoundsHalfUpNeverTruncates)
{
    EXPECT_EQ(Decimal::kopecks(std::string_view(GetParam().text)), GetParam().kopecks) << GetParam().text;
}

// Exact halves move away from zero: 1.005 is 100.5 kopecks and gives 101, and -0.005 gives -1,
// while 0.0049 stays at 0. A comma, surrounding spaces and an exponent are accepted too.
INSTANTIATE_TEST_SUITE_P(Table, Money,
                         ::testing::Values(MoneyCase{"0.29", 29}, MoneyCase{"100", 10000}, MoneyCase{"1.005", 101},
                                           MoneyCase{"0,125", 13}, MoneyCase{"2.675", 268}, MoneyCase{"0.0049", 0},
                                           MoneyCase{" 19.99 ", 1999}, MoneyCase{"1.5e2", 15000},
                                           MoneyCase{"-0.005", -1}));

TEST(Money, DoublesCountAsTheirShortestDecimalText)
{
    // Multiplying the double 0.29 by 100 gives slightly less than 29, which a cast would cut to
    // 28. Going through the shortest text, "0.29", keeps the sum exact.
    EXPECT_EQ(Decimal::kopecks(0.29), 29);
    EXPECT_EQ(Decimal::kopecks(1.005), 101);
    EXPECT_EQ(Decimal::kopecks(0.1 + 0.2), 30);
    EXPECT_EQ(Decimal::millionths(1.5), 1500000);
    // Half a millionth is rounded up to 1; the shortest text of such a small double may carry an
    // exponent.
    EXPECT_EQ(Decimal::millionths(0.0000005), 1);
    EXPECT_EQ(Decimal::millionths(std::string_view("999999.999999")), 999999999999);
    // Trailing letters, empty text and a sum too large for 64 bits give no value, so a caller can
    // tell them from a true zero.
    EXPECT_FALSE(Decimal::kopecks(std::string_view("12abc")).has_value());
    EXPECT_FALSE(Decimal::kopecks(std::string_view("")).has_value());
    EXPECT_FALSE(Decimal::kopecks(std::string_view("99999999999999999999")).has_value());
}
