// JSON members, driver settings, exceptions, the error table and the name tables.
#include <gtest/gtest.h>
#include <json/value.h>

#include "fiscal_printer/fiscal_printer_error.h"
#include "fiscal_printer/name_tables.h"
#include "fiscal_printer/settings.h"
#include "fiscal_printer/tag_info.h"
#include "fiscal_printer/transport_exceptions.h"
#include "librvk10_constants.h"
#include "utils/exception.h"
#include "utils/invalid_json_value_type_exception.h"
#include "utils/json_utils.h"
#include "utils/json_value_not_found_exception.h"
#include "utils/no_required_param_exception.h"
#include "utils/not_loaded_exception.h"

using namespace Rvk10;
using namespace Rvk10::Utils;

namespace {

// A text that does not parse marks the calling test as failed but does not stop it, because
// EXPECT_TRUE only records the failure; root is then returned as the parse left it.
Json::Value parsed(const std::string &text)
{
    Json::Value root;
    EXPECT_TRUE(JsonUtils::parse(text, root)) << text;
    return root;
}

// The code and description of the failure of settings.parse(text).
std::pair<int, std::wstring> settingsFailure(const std::wstring &text)
{
    FiscalPrinter::Settings settings;
    try {
        // Only Exception and types derived from it are caught below; anything else leaves the
        // helper and fails the test that called it.
        settings.parse(text);
    } catch (const Exception &e) {
        return {e.code(), e.description()};
    }
    // Code 0 with an empty description stands for a parse that threw nothing, so the rows of
    // ParsingRules that expect success carry {0, L""}.
    return {0, L""};
}

}

TEST(JsonUtils, MembersWithAndWithoutDefaults)
{
    const Json::Value object = parsed(R"({"null": null, "text": "12", "two": 2, "minus": -1, "seven": 7})");
    EXPECT_EQ(JsonUtils::parseInt(object, L"absent", 5), 5);
    // A null member counts as present: it reads as 0, and the default of 5 is used just for an
    // absent name.
    EXPECT_EQ(JsonUtils::parseInt(object, L"null", 5), 0);
    // The string "12" is not converted to a number. With a default the call reports a wrong type,
    // while without one the same member is expected to raise JsonValueNotFoundException, so the
    // two forms need different handlers.
    EXPECT_THROW(JsonUtils::parseInt(object, L"text", 5), InvalidJsonValueTypeException);
    EXPECT_THROW(JsonUtils::parseInt(object, L"text"), JsonValueNotFoundException);
    EXPECT_THROW(JsonUtils::parseInt(object, L"absent"), JsonValueNotFoundException);
    // Numbers are accepted as booleans, and 2 is true just as 1 would be.
    EXPECT_TRUE(JsonUtils::parseBoolean(object, L"two", false));
    // A number is turned into text on request, though a text is not turned into a number above.
    EXPECT_EQ(JsonUtils::parseString(object, L"seven", L""), L"7");
    // -1 is refused instead of wrapping round to a large unsigned value.
    EXPECT_THROW(JsonUtils::parseUInt(object, L"minus", 0), InvalidJsonValueTypeException);
    // An array has no named members, so asking one for "type" ends as a missing value.
    EXPECT_THROW(JsonUtils::parseString(parsed("[1]"), L"type"), JsonValueNotFoundException);
    // An empty name adds no separator, but an empty parent still leaves the dot in front of the
    // name.
    EXPECT_EQ(JsonUtils::makePath(L"parent", L""), L"parent");
    EXPECT_EQ(JsonUtils::makePath(L"", L"name"), L".name");
    // A null value gives an empty text, not the word null.
    EXPECT_EQ(JsonUtils::jsonToStringFast(Json::Value()), L"");
    EXPECT_EQ(JsonUtils::jsonToStringFast(parsed(R"({"a": 1})")), L"{\"a\":1}");
    // The narrow form ends with a newline and the wide form above does not, so their results
    // cannot be compared directly.
    EXPECT_EQ(JsonUtils::jsonToCStringFast(parsed(R"({"a": 1})")), "{\"a\":1}\n");
    try {
        JsonUtils::parseString(parsed("{}"), L"type");
    } catch (const JsonValueNotFoundException &e) {
        EXPECT_STREQ(e.what(), "Значение type не указано");
        // For a member of the root the path is the bare name, without the leading dot that
        // makePath puts after an empty parent.
        EXPECT_EQ(e.path(), L"type");
    }
}

TEST(Settings, ParsingRules)
{
    // The rows also fix the order of the checks: {} lacks both Model and Port, and Model is the
    // one reported. Port decides what else is read: 2 needs a usable IPAddress and IPPort, while 9
    // passes with nothing more. Numbers may come as text, so "5555" is taken, but "5555 " with its
    // trailing space is refused.
    const struct {
        std::wstring text;
        int code;
        std::wstring description;
    } cases[] = {
        {L"{}", 9, L"Отсутствует обязательная настройка [Model]"},
        {L"{\"Model\": 500}", 9, L"Отсутствует обязательная настройка [Port]"},
        {L"{\"Model\": \"auto\", \"Port\": 2}", 9, L"Не удалось получить значение настройки [Model]"},
        {L"{\"Model\": null, \"Port\": 2}", 9, L"Отсутствует значение настройки [Model]"},
        {L"[1]", 9, L""},
        {L"not json", 9, L""},
        {L"{\"Model\": 500, \"Port\": 2, \"IPAddress\": \"1\", \"IPPort\": \"5555 \"}", 9,
         L"Не удалось получить значение настройки [IPPort]"},
        {L"{\"Model\": 500, \"Port\": 2, \"IPAddress\": [1], \"IPPort\": 1}", 9,
         L"Не удалось получить значение настройки [IPAddress]"},
        {L"{\"Model\": 500, \"Port\": 0, \"AutoReconnect\": \"yes\"}", 9,
         L"Не удалось получить значение настройки [AutoReconnect]"},
        {L"{\"Model\": \"500\", \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": \"5555\"}", 0, L""},
        {L"{\"Model\": 500, \"Port\": 9}", 0, L""},
    };
    for (const auto &c : cases) {
        // Both halves are compared because an empty description does not mean success: [1] and the
        // text that is no JSON give code 9 without any words.
        const auto failure = settingsFailure(c.text);
        EXPECT_EQ(failure.first, c.code) << c.text.size();
        EXPECT_EQ(failure.second, c.description);
    }

    FiscalPrinter::Settings settings;
    settings.parse(L"{\"Model\": 500, \"Port\": 1, \"AutoReconnect\": 0, \"RemoteServerAddr\": \"  host \\t \"}");
    EXPECT_EQ(settings.UsbDevicePath, L"");
    EXPECT_FALSE(settings.AutoReconnect);
    // The escape \t is a tab and only spaces are trimmed: the last space goes, the tab ends the
    // trimming, and the space before the tab stays.
    EXPECT_EQ(settings.RemoteServerAddr, L"host \t");
    // The same object is parsed a second time. With Port 2 the "x" given for ComFile does not
    // reach the field, which reads "1", and the fraction 2.5 counts as true.
    settings.parse(L"{\"Model\": 500, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": 1, \"ComFile\": \"x\","
                   L" \"AutoReconnect\": 2.5}");
    EXPECT_EQ(settings.ComFile, L"1");
    EXPECT_TRUE(settings.AutoReconnect);

    FiscalPrinter::Settings defaults;
    FiscalPrinter::Settings again;
    // What serialize writes must itself pass parse, so the defaults have to carry a Model and a
    // Port, which parse insists on.
    again.parse(defaults.serialize());
    EXPECT_EQ(again.serializeJson(), defaults.serializeJson());
    // JsonCpp returns member names in sorted order, so the first one does not depend on the order
    // in which the settings were written.
    EXPECT_EQ(defaults.serializeJson().getMemberNames().front(), "AccessPassword");
    // Adding or removing a serialized setting changes this count.
    EXPECT_EQ(defaults.serializeJson().size(), 39u)
        << "with the two servers the network tunnel may reach, the folder files may be sent from and the "
           "three limits of the scripts";
    EXPECT_EQ(defaults.ScriptTimeLimit, 30000);
    EXPECT_EQ(defaults.ScriptHeapLimit, 256);
    EXPECT_EQ(defaults.ScriptRealTimeLimit, 1800000);
    EXPECT_EQ(FiscalPrinter::Settings::masked(L"{\"AccessPassword\": \"x1\", \"Port\": 2}").find(L"x1"), std::wstring::npos);
}

TEST(Exceptions, TextsAndCodes)
{
    // Without a description what() is built from the codes, and the extended code appears in
    // brackets when one was given. A description replaces that text completely, codes included.
    EXPECT_STREQ(Exception(5, L"").what(), "Exception 5");
    EXPECT_STREQ(Exception(5, 7, L"").what(), "Exception 5 (7)");
    EXPECT_STREQ(Exception(5, 7, L"Ошибка").what(), "Ошибка");
    EXPECT_EQ(Exception(5, 7, L"").extendedCode(), 7);
    // The exception is given the parameter's number, yet its text shows the constant's name.
    const NoRequiredParamException missing(LIBRVK_PARAM_JSON_DATA);
    EXPECT_EQ(missing.code(), 8);
    EXPECT_EQ(missing.description(), L"Не найден обязательный параметр (LIBRVK_PARAM_JSON_DATA)");
    const NotLoadedException notLoaded(L"librvk10_gui.so", L"symbol librvk_gui_show_properties not found");
    EXPECT_EQ(notLoaded.code(), 14);
    EXPECT_EQ(notLoaded.description(),
              L"Не удалось загрузить библиотеку librvk10_gui.so (symbol librvk_gui_show_properties not found)");
    // 126 is 7E in hex; the text shows it in lower case, padded with spaces and not zeros, while
    // errorCode() keeps the plain number.
    EXPECT_STREQ(FiscalPrinter::ProtocolException(126).what(), "Ошибка ФР -   7eh");
    EXPECT_EQ(FiscalPrinter::ProtocolException(126).errorCode(), 126);
}

TEST(ErrorTable, TextsByCode)
{
    EXPECT_EQ(FiscalPrinter::FiscalPrinterError::tableSize, 303u);
    FiscalPrinter::FiscalPrinterError error;
    EXPECT_EQ(error.code(), 0);
    EXPECT_EQ(error.description(), L"Ошибок нет");
    error.reset();
    EXPECT_EQ(error.description(), L"Ошибок нет");
    // Codes without a text of their own share one common answer, negative ones included. 604 lies
    // just past 603, which has a text below.
    for (int code : {13, 400, 500, 505, 600, 1000, -1, 604})
        EXPECT_EQ(FiscalPrinter::FiscalPrinterError(code).description(), L"Неизвестная ошибка") << code;
    EXPECT_EQ(FiscalPrinter::FiscalPrinterError(15).description(), L"Неизвестная ошибка");
    // The table is consulted by code only when the exception brings no description; a description
    // of its own wins, as the next line shows.
    EXPECT_EQ(FiscalPrinter::FiscalPrinterError(Exception(54, L"")).description(), L"Переполнение суммы платежей");
    EXPECT_EQ(FiscalPrinter::FiscalPrinterError(Exception(54, L"свой")).description(), L"свой");
    EXPECT_EQ(FiscalPrinter::FiscalPrinterError(38).description(), FiscalPrinter::FiscalPrinterError(43).description());
    EXPECT_EQ(FiscalPrinter::FiscalPrinterError(603).description(), L"Ошибка обмена с сервером удалённого подключения");
}

TEST(NameTables, ParametersEnumerationsAndTags)
{
    using FiscalPrinter::NameTables;
    EXPECT_EQ(NameTables::propertyNames().size(), 391u);
    // Summed over the groups, so 395 counts the named values of all 48 enumerations together.
    std::size_t values = 0;
    for (const auto &group : NameTables::enumNames())
        values += group.second.size();
    EXPECT_EQ(NameTables::enumNames().size(), 48u);
    EXPECT_EQ(values, 395u);
    EXPECT_EQ(NameTables::propertyName(65563), L"LIBRVK_PARAM_USE_ONLY_TAX_TYPE");
    EXPECT_EQ(NameTables::propertyName(66438), L"LIBRVK_PARAM_COUNT_ATTEMPTION_FNM_UPDATE_KEYS");
    EXPECT_EQ(NameTables::propertyName(65542), L"LIBRVK_PARAM_LINESPACING");
    // One past the number above, and without a name: such a number comes back as its decimal text,
    // so a caller always has something to print.
    EXPECT_EQ(NameTables::propertyName(66439), L"66439");
    EXPECT_EQ(NameTables::propertyName(1057), L"1057");
    EXPECT_EQ(NameTables::propertyName(-1), L"-1");
    // 65945 is the exception to that rule: it has no row in the table, yet its name is empty and
    // not "65945".
    EXPECT_EQ(NameTables::propertyName(65945), L"");
    EXPECT_EQ(NameTables::propertyNames().count(65945), 0u);
    std::wstring name;
    // The same number can mean different things under different parameters, so the lookup takes
    // the parameter as well as the value and reports by its result whether a name was found.
    EXPECT_TRUE(NameTables::enumName(LIBRVK_PARAM_DATA_TYPE, 1002, name));
    EXPECT_EQ(name, L"LIBRVK_FWT_SCRIPTS");
    EXPECT_TRUE(NameTables::enumName(LIBRVK_PARAM_MARKING_CODE_TYPE, 256, name));
    EXPECT_EQ(name, L"LIBRVK_MCT12_AUTO");
    EXPECT_FALSE(NameTables::enumName(1062, 3, name));

    using FiscalPrinter::TagInfo;
    EXPECT_EQ(TagInfo::TAGS_COUNT, 227u);
    // Tags 1 and 9999 come back with an empty name, type 2 and no repetition, so find gives a
    // readable row for them too. 1162 and 1163 share a name but differ in type: the number is the
    // key, not the name.
    const struct {
        int tag;
        const wchar_t *name;
        int type;
        bool repeatable;
    } tags[] = {
        {1059, L"Предмет расчета", 0, true}, {1021, L"Кассир", 1, false},   {1, L"", 2, false},
        {9999, L"", 2, false},                {1162, L"Код товара", 2, false}, {1163, L"Код товара", 0, false},
        {1213, L"Ресурс ключей ФП", 7, false}, {1023, L"Количество предмета расчета", 3, false},
    };
    for (const auto &t : tags) {
        const TagInfo &row = TagInfo::find(t.tag);
        // t.name is a pointer; the std::wstring on the other side makes this a comparison of texts
        // and not of addresses.
        EXPECT_EQ(std::wstring(row.name), t.name) << t.tag;
        EXPECT_EQ(row.type, t.type) << t.tag;
        EXPECT_EQ(row.repeatable, t.repeatable) << t.tag;
    }
}
