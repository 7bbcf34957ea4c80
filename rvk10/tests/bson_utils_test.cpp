// BSON documents as JSON text and back, in a host program that set a decimal-comma locale:
// what the C locale gives, byte for byte.
#include <bson/bson.h>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <json/value.h>
#include <limits>
#include <locale>
#include <optional>
#include <string>
#include <vector>

#include "decimal_comma_locale.h"
#include "utils/bson_utils.h"
#include "utils/json_utils.h"
#include "utils/string_conversions.h"

using Rvk10::Utils::BsonUtils;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes bytesOf(const bson_t *document)
{
    return Bytes(bson_get_data(document), bson_get_data(document) + document->len);
}

// Doubles at the top, in a document and in an array, beside the other kinds of value.
Bytes mixedDocument()
{
    bson_t *document = bson_new();
    bson_append_double(document, "price", -1, 12.5);
    bson_append_double(document, "tenth", -1, 0.1);
    bson_append_double(document, "large", -1, 1e20);
    bson_append_double(document, "whole", -1, 3.0);
    bson_append_double(document, "small", -1, -1e-7);
    bson_append_int32(document, "count", -1, -7);
    bson_append_int64(document, "total", -1, 3000000000LL);
    bson_append_utf8(document, "text", -1, "12,5 руб.", -1);
    bson_append_bool(document, "flag", -1, true);
    bson_append_null(document, "none", -1);
    bson_t inner;
    bson_append_document_begin(document, "inner", -1, &inner);
    bson_append_double(&inner, "rate", -1, 0.25);
    bson_t array;
    bson_append_array_begin(&inner, "list", -1, &array);
    bson_append_double(&array, "0", -1, 1.5);
    bson_append_int32(&array, "1", -1, 2);
    bson_append_double(&array, "2", -1, 2.75);
    bson_append_array_end(&inner, &array);
    bson_append_document_end(document, &inner);
    const Bytes bytes = bytesOf(document);
    bson_destroy(document);
    return bytes;
}

// What libbson reads from the value's JSON text; nothing where it refuses the text.
std::optional<Bytes> readByLibbson(const Json::Value &value)
{
    const std::string text = Rvk10::Utils::JsonUtils::jsonToCStringFast(value);
    bson_error_t error;
    bson_t *document = bson_new_from_json(reinterpret_cast<const std::uint8_t *>(text.data()),
                                          static_cast<ssize_t>(text.size()), &error);
    if (!document)
        return std::nullopt;
    const Bytes bytes = bytesOf(document);
    bson_destroy(document);
    return bytes;
}

std::optional<Bytes> builtFrom(const Json::Value &value)
{
    bson_t *document = bson_new();
    const bool built = BsonUtils::appendJson(document, value);
    const Bytes bytes = bytesOf(document);
    bson_destroy(document);
    return built ? std::optional<Bytes>(bytes) : std::nullopt;
}

struct JsonCase {
    const char *name;
    Json::Value value;
};

Json::Value object(const char *key, const Json::Value &member)
{
    Json::Value value(Json::objectValue);
    value[key] = member;
    return value;
}

std::vector<JsonCase> jsonCases()
{
    Json::Value settings(Json::objectValue);
    settings["AccessPassword"] = "0000";
    settings["Model"] = 57;
    settings["PrintLogo"] = true;
    settings["OfdAddress"] = "ofd.example:7777";
    Json::Value nested = object("rate", 0.25);
    nested["list"].append(1.5);
    nested["list"].append(2);
    nested["list"].append("12,5");
    nested["list"].append(Json::Value(Json::objectValue));
    nested["list"].append(Json::Value(Json::arrayValue));
    nested["none"] = Json::Value();
    nested["Заголовок"] = "Кафе \"Ромашка\"\n\t\\ 12,5";
    return {
        {"the settings' kinds", settings},
        {"a double", object("a", 12.5)},
        {"a tenth", object("a", 0.1)},
        {"a large double", object("a", 1e20)},
        {"a whole double", object("a", 3.0)},
        {"minus zero", object("a", -0.0)},
        {"a small double", object("a", -1e-7)},
        {"the largest int32", object("a", std::numeric_limits<std::int32_t>::max())},
        {"past int32", object("a", Json::Int64(std::numeric_limits<std::int32_t>::max()) + 1)},
        {"the least int32", object("a", std::numeric_limits<std::int32_t>::min())},
        {"below int32", object("a", Json::Int64(std::numeric_limits<std::int32_t>::min()) - 1)},
        {"the least int64", object("a", std::numeric_limits<Json::Int64>::min())},
        {"an unsigned int32", object("a", Json::UInt(7))},
        {"the largest unsigned", object("a", Json::UInt(std::numeric_limits<std::uint32_t>::max()))},
        {"the largest int64 unsigned", object("a", Json::UInt64(std::numeric_limits<std::int64_t>::max()))},
        {"past int64", object("a", Json::UInt64(std::numeric_limits<std::int64_t>::max()) + 1)},
        {"NaN", object("a", std::nan(""))},
        {"infinity", object("a", std::numeric_limits<double>::infinity())},
        {"texts, nested documents and arrays", nested},
        {"empty texts", [] {
             Json::Value texts = object("made empty", "");
             texts["never given"] = Json::Value(Json::stringValue);
             return texts;
         }()},
        {"an empty object", Json::Value(Json::objectValue)},
        {"an array", nested["list"]},
        {"an empty array", Json::Value(Json::arrayValue)},
        {"a number alone", Json::Value(5)},
        {"null alone", Json::Value()},
    };
}

}

TEST(BsonUtils, DocumentsAreWrittenAsInTheCLocaleUnderADecimalCommaLocale)
{
    const Bytes mixed = mixedDocument();
    const Rvk10::Utils::CmdBuf bytes(mixed.data(), mixed.size());
    const std::string inC = BsonUtils::bsonToCString(bytes);
    const std::string start = "{ \"price\" : 12.5, \"tenth\" : 0.10000000000000000555, \"large\" : 1e+20, ";
    EXPECT_EQ(inC.substr(0, start.size()), start) << "libbson's own text in the C locale";

    const DecimalCommaLocale locale;
    if (!locale.problem().empty())
        GTEST_SKIP() << locale.problem();
    EXPECT_EQ(BsonUtils::bsonToCString(bytes), inC);
    bson_t document;
    ASSERT_TRUE(bson_init_static(&document, mixed.data(), mixed.size()));
    EXPECT_EQ(BsonUtils::bsonToCString(&document), inC);
    Json::Value root;
    EXPECT_TRUE(Rvk10::Utils::JsonUtils::parse(inC, root)) << inC;
}

TEST(BsonUtils, JsonObjectsBecomeTheDocumentsLibbsonReadsFromTheirTextInTheCLocale)
{
    const std::vector<JsonCase> cases = jsonCases();
    std::vector<std::optional<Bytes>> inC;
    for (const JsonCase &c : cases) {
        inC.push_back(readByLibbson(c.value));
        EXPECT_EQ(builtFrom(c.value), inC.back()) << c.name;
    }
    // {"a": 12.5} as libbson reads it in the C locale; a number past int64 it refuses.
    EXPECT_EQ(readByLibbson(object("a", 12.5)), Bytes({0x10, 0, 0, 0, 0x01, 'a', 0, 0, 0, 0, 0, 0, 0, 0x29, 0x40, 0}));
    EXPECT_EQ(readByLibbson(object("a", Json::UInt64(std::numeric_limits<std::int64_t>::max()) + 1)), std::nullopt);

    const DecimalCommaLocale locale;
    if (!locale.problem().empty())
        GTEST_SKIP() << locale.problem();
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(builtFrom(cases[i].value), inC[i]) << cases[i].name;
}

// A host program that makes a locale with a decimal comma (and digit groups) the C++ global one: a
// JSON task's reals are still read as JSON has them (jsoncpp's reader alone reads "12.5" as 12
// then, with no fault), whole numbers stay whole, a number beyond the range is an infinity as in
// the C locale, and the driver's own number texts stay plain. The locale is the classic one with
// the numbers of a Russian one (what the streams take of it), so no locale need be installed.
namespace {
template <typename Char>
struct CommaNumbers : std::numpunct<Char> {
    Char do_decimal_point() const override { return Char(','); }
    Char do_thousands_sep() const override { return Char(' '); }
    std::string do_grouping() const override { return "\3"; }
};
}

TEST(JsonUtils, NumbersStayPlainUnderADecimalCommaGlobalLocale)
{
    struct GlobalLocale {
        GlobalLocale()
            : previous(std::locale::global(
                  std::locale(std::locale(std::locale::classic(), new CommaNumbers<char>), new CommaNumbers<wchar_t>)))
        {
        }
        ~GlobalLocale() { std::locale::global(previous); }
        std::locale previous;
    } global;
    ASSERT_EQ(std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(), ',');
    // Beyond the range: an infinity; too small: a zero of its sign, also written without an
    // exponent.
    const std::string tiny = "0." + std::string(400, '0') + "1";
    const std::string text = R"({"price":12.5,"list":[-0.25,1e3,1.5E2,1.5e400,-1e-400,)" + tiny +
                             R"(],"count":7,"tax":{"sum":16.67}})";
    Json::Value root;
    ASSERT_TRUE(Rvk10::Utils::JsonUtils::parse(text, root));
    EXPECT_EQ(root["price"].asDouble(), 12.5);
    EXPECT_EQ(root["list"][0].asDouble(), -0.25);
    EXPECT_EQ(root["list"][1].asDouble(), 1000.0);
    EXPECT_EQ(root["list"][2].asDouble(), 150.0);
    EXPECT_TRUE(std::isinf(root["list"][3].asDouble()));
    EXPECT_EQ(root["list"][4].asDouble(), 0.0);
    EXPECT_TRUE(std::signbit(root["list"][4].asDouble()));
    EXPECT_EQ(root["list"][5].asDouble(), 0.0);
    EXPECT_FALSE(std::signbit(root["list"][5].asDouble()));
    EXPECT_TRUE(root["count"].isInt());
    EXPECT_EQ(root["count"].asInt(), 7);
    EXPECT_EQ(root["tax"]["sum"].asDouble(), 16.67);
    // The driver's own number texts (a firmware version, a setting's value) stay plain numbers
    // both ways: no digit groups, a decimal point.
    EXPECT_EQ(Rvk10::Utils::StringUtils::toString(1234567), "1234567");
    EXPECT_EQ(Rvk10::Utils::StringUtils::toWString(83886080U), L"83886080");
    EXPECT_EQ(Rvk10::Utils::StringUtils::toString(12.5), "12.5");
    bool ok = false;
    EXPECT_EQ(Rvk10::Utils::StringUtils::fromString<double>("12.5", &ok), 12.5);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Rvk10::Utils::StringUtils::fromWString<int>(L"1055", &ok), 1055);
    EXPECT_TRUE(ok);
}
