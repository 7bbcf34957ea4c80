// Device setting templates: reading the register's template, the descriptions it gives, the
// settings layout merged with it, and the bit fields of bit-type settings.
#include <gtest/gtest.h>
#include <json/value.h>
#include <map>
#include <string>

#include "scripting/bit_fields.h"
#include "scripting/pattern_parameters.h"
#include "scripting/pp_types.h"
#include "utils/encodings.h"
#include "utils/json_utils.h"

namespace {

using namespace Rvk10::Scripting;

// The tests address these entries by index, so their order is fixed. Several are odd on purpose: a
// repeated list key, a group with no section in the layout, a setting without a name,
// sub-addresses with no slot number or with 7, and a register type that is written out as empty.
const wchar_t *const TEMPLATE = LR"({
    "dateTime": "2024-03-15 10:00", "id": 7,
    "settings": [
        {"name": "Яркость", "description": "печати", "number": 300, "address": 40, "group": 1,
         "param": {"type": "int", "ui": "spinbox", "var": {"min": 1, "max": 15}}},
        {"name": "Звук", "number": 301, "address": 41, "group": 1, "param": {"type": "bit", "ui": "checkbox", "bits": [2, 3, 5]}},
        {"name": "Режим", "number": 302, "address": 42, "group": 2,
         "param": {"type": "date", "ui": "list", "var": {"values": [
             {"key": 2, "value": 20, "description": "второй"}, {"key": 1, "value": 10, "description": "первый"},
             {"key": 2, "value": 99, "description": "повтор"}]}}},
        {"name": "Сумма", "number": 303, "address": 43, "group": 9, "param": {"type": "string", "ui": "text", "var": {"maxLength": 12, "decPlaces": 2}}},
        {"name": "Адрес", "number": 304, "address": 44, "group": 1, "param": {"type": "string", "ui": "ip"}},
        {"description": "без имени", "number": 305}
    ],
    "registers": [
        {"name": "Счётчик", "description": "чеков", "address": 100, "number": 5, "type": "int",
         "UISubAddress": [{"number": 0, "type": "receipt"}, {"type": "payment"}, {"number": 2, "type": "department"}, {"number": 7, "type": "payment"}]},
        {"name": "Прочее", "address": 101, "number": 6, "type": "float"}
    ],
    "tags": [{"name": "ИНН", "description": "покупателя", "number": 1228}]
})";

Json::Value json(const std::string &text)
{
    // A text that does not parse is reported but does not stop the test; the checks after it then
    // work on whatever value was left.
    Json::Value value;
    EXPECT_TRUE(Rvk10::Utils::JsonUtils::parse(text, value)) << text;
    return value;
}

// The compact text of a value: numbers compare alike whether read signed or unsigned.
std::string text(const Json::Value &value) { return Rvk10::Utils::JsonUtils::jsonToCStringFast(value); }

}

TEST(PatternParameters, TheTemplateIsReadWithItsListsAndLookups)
{
    PatternParameters pattern;
    ASSERT_TRUE(pattern.loadFromString(TEMPLATE));
    EXPECT_EQ(pattern.getDateTime(), "2024-03-15 10:00");
    EXPECT_EQ(pattern.getId(), 7u);
    ASSERT_EQ(pattern.settingsCount(), 6u);
    EXPECT_EQ(pattern.getSettigs(5)->getName(), L"") << "a setting without a name stays, empty";
    // The template does give this setting the number 305, but without a name its other fields are
    // not taken.
    EXPECT_EQ(pattern.getSettigs(5)->getNumber(), 0u);
    // An index past the end gives a null pointer, so callers must check before using it.
    EXPECT_EQ(pattern.getSettigs(6), nullptr);
    EXPECT_EQ(pattern.getSettigs(0)->getDescription(), L"печати");
    EXPECT_EQ(pattern.getSettigs(2)->typeAsString(), "data") << "a date setting is written \"data\"";

    PatternRegister found;
    ASSERT_TRUE(pattern.getRegisterByNumber(5, found));
    EXPECT_EQ(found.getAddress(), 100u);
    EXPECT_EQ(found.getSubAddress(0), ppTypes::SA_RECEIPT);
    EXPECT_EQ(found.getSubAddress(1), 0) << "an element without a slot number names none";
    EXPECT_EQ(found.getSubAddress(2), ppTypes::SA_DEPARTMENT);
    // The template's element for 7 names a payment, yet nothing is read back for that slot.
    EXPECT_EQ(found.getSubAddress(7), 0);
    EXPECT_FALSE(pattern.getRegisterByNumber(99, found));
    EXPECT_EQ(found.getNumber(), 5u) << "a failed lookup leaves the output as it was";
    PatternTag tag;
    // getTag() takes a position in the list, hasTag() the tag's number: the single tag is at 0 and
    // has number 1228.
    EXPECT_TRUE(pattern.getTag(0, tag));
    EXPECT_FALSE(pattern.getTag(1, tag));
    EXPECT_TRUE(pattern.hasTag(1228));
    EXPECT_FALSE(pattern.hasTag(1008));

    // Both sides are parsed and written again, so member order and spacing do not matter. The
    // second register's "float" comes out as an empty type.
    EXPECT_EQ(text(json(pattern.registersAsStr())),
              text(json(R"([{"name":"Счётчик","number":5,"type":"int"},{"name":"Прочее","number":6,"type":""}])")));
    EXPECT_EQ(json(pattern.registersDescriptionAsStr())[0]["description"], "чеков");
    EXPECT_EQ(text(json(pattern.tagsDescriptionAsStr())), text(json(R"([{"name":"ИНН","number":1228,"description":"покупателя"}])")));
    const Json::Value settings = json(pattern.settingsDescriptionAsStr());
    EXPECT_EQ(settings[2]["type"], "data");
    EXPECT_EQ(settings[5]["type"], "");

    PatternParameters empty;
    ASSERT_TRUE(empty.loadFromString(L"{}"));
    EXPECT_TRUE(empty.hasTag(1008)) << "without tags every tag is known";
}

// A missing member is tolerated, as the nameless setting shows, but one of the wrong type or a
// negative number refuses the whole template. So does a root that is not an object, even an empty
// array.
TEST(PatternParameters, BrokenTemplatesAreRefusedWithoutThrowing)
{
    for (const wchar_t *text : {L"{", L"[1]", L"[]", L"{\"id\": -1}", L"{\"settings\": 5}", L"{\"tags\": [{\"name\": 5}]}",
                                L"{\"registers\": [{\"name\": \"x\", \"address\": \"1\"}]}", L"{\"id\": \"7\"}", L"{\"settings\": {}}", L"{\"settings\": [5]}",
                                L"{\"settings\": [{\"name\": 5}]}", L"{\"settings\": [{\"name\": \"a\", \"number\": -3}]}",
                                L"{\"registers\": [{\"name\": \"r\", \"address\": 1, \"number\": 2, \"type\": 3}]}",
                                L"{\"settings\": [{\"name\": \"a\", \"number\": 1, \"address\": 1, \"group\": 1, \"param\": {\"bits\": [\"x\"]}}]}"}) {
        PatternParameters pattern;
        EXPECT_FALSE(pattern.loadFromString(text)) << Rvk10::Utils::Encodings::to_char(text, Rvk10::Utils::Encodings::UTF8);
    }
    PatternParameters pattern;
    EXPECT_FALSE(pattern.loadFromFile("/nonexistent/template.json"));
}

TEST(PatternParameters, SettingDescriptionsAndLayoutSections)
{
    PatternParameters pattern;
    ASSERT_TRUE(pattern.loadFromString(TEMPLATE));
    const KKTParameterDescription brightness = pattern.getSettigs(0)->toKKTParam();
    // The access text is the memory's name and the address from the template, here 40.
    EXPECT_EQ(brightness.access, "user:40");
    EXPECT_EQ(brightness.kind, 1);
    EXPECT_EQ(brightness.inputKind, "int");
    EXPECT_EQ(brightness.min, 1u);
    EXPECT_EQ(brightness.max, 15u);
    // A setting without a list still has one choice, marked by position -1.
    ASSERT_EQ(brightness.choices.size(), 1u);
    EXPECT_EQ(brightness.choices[0].position, -1);
    const KKTParameterDescription sound = pattern.getSettigs(1)->toKKTParam();
    EXPECT_EQ(sound.kind, 3);
    // The template lists bits 2, 3 and 5, but only the ends of the range are kept; the gap at 4 is
    // lost.
    EXPECT_EQ(sound.firstBit, 2);
    EXPECT_EQ(sound.lastBit, 5);
    EXPECT_EQ(sound.inputKind, "bool");
    const KKTParameterDescription mode = pattern.getSettigs(2)->toKKTParam();
    EXPECT_EQ(mode.kind, 6);
    // Choices follow the order of their keys, not of the template: key 1 (value 10) comes before
    // key 2 (value 20). There are three although only two keys differ, just as the setting without
    // a list has one.
    ASSERT_EQ(mode.choices.size(), 3u);
    EXPECT_EQ(mode.choices[0].value, 10u);
    EXPECT_EQ(mode.choices[1].value, 20u) << "a repeated key keeps its first value";
    EXPECT_EQ(mode.choices[1].text, L"второй");

    EXPECT_EQ(text(pattern.getSettigs(0)->toGUISection()),
              text(json(R"({"fromPattern":true,"is_cliche":false,"name":"Яркость","number":300,"type":"int","min":1,"max":15})")));
    // A checkbox gets this fixed pair of choices; the template supplies none for it.
    EXPECT_EQ(text(pattern.getSettigs(1)->toGUISection()["values"]),
              text(json(R"([{"key":0,"description":"Нет"},{"key":1,"description":"Да"}])")));
    EXPECT_EQ(text(pattern.getSettigs(2)->toGUISection()["values"]),
              text(json(R"([{"key":1,"description":"первый"},{"key":2,"description":"второй"}])")));
    const Json::Value amount = pattern.getSettigs(3)->toGUISection();
    EXPECT_EQ(amount["max_length"].asUInt(), 12u);
    // The pattern has one digit class after the point for each decimal place, and "decPlaces" is
    // 2.
    EXPECT_EQ(amount["validator"], "^[0-9]+\\.[0-9][0-9]$");
    EXPECT_EQ(pattern.getSettigs(4)->toGUISection()["validator"], "IPv4");
    EXPECT_FALSE(pattern.getSettigs(5)->toGUISection().isMember("type"));
}

TEST(PatternParameters, TheLayoutTakesTheTemplatedSettings)
{
    // Group 2 belongs to "2 Прочие" even though that section is third in the array, so a group
    // number is not an array index. The untitled section in between must stay empty.
    const std::string layout = R"([{"section": "1 Основные", "parameters": [{"number": 300, "name": "встроенная", "type": "int"},
                                                                           {"number": 50, "name": "своя память", "type": "int"},
                                                                           {"number": 51, "name": "обычная", "type": "int"}]},
                                   {"title": "без раздела", "parameters": []},
                                   {"section": "2 Прочие", "parameters": []}])";
    std::map<unsigned, KKTParameterDescription> descriptions;
    // The access text decides whether a built-in entry survives the merge: 50 is in user memory,
    // which the template describes anew, and goes; 51 is in fiscal memory and stays.
    descriptions[50].access = "user:7";
    descriptions[51].access = "fiscal:3";
    PatternParameters pattern;
    ASSERT_TRUE(pattern.loadFromString(TEMPLATE));
    const std::string merged = pattern.mergeGUISettings(layout, descriptions);
    ASSERT_FALSE(merged.empty());
    // The closing zero is part of the returned string and counts in its size. It has to be cut off
    // before parsing, and it is also added when the layout comes back unchanged.
    EXPECT_EQ(merged.back(), '\0');
    const Json::Value root = json(merged.substr(0, merged.size() - 1));
    std::vector<unsigned> first;
    for (const Json::Value &entry : root[0]["parameters"])
        first.push_back(entry["number"].asUInt());
    // 300 replaced once, the user-memory entry 50 removed, 301 and 304 appended; 303 has no
    // section and is not shown.
    EXPECT_EQ(first, (std::vector<unsigned>{51, 300, 301, 304}));
    // Setting 300 was first in the layout but now follows 51: the built-in entry is taken out and
    // the template's is appended with its own name.
    EXPECT_EQ(root[0]["parameters"][1]["name"], "Яркость");
    ASSERT_EQ(root[2]["parameters"].size(), 1u);
    EXPECT_EQ(root[2]["parameters"][0]["number"], 302);
    EXPECT_EQ(root[1]["parameters"].size(), 0u);

    PatternParameters empty;
    ASSERT_TRUE(empty.loadFromString(L"{\"tags\": []}"));
    EXPECT_EQ(empty.mergeGUISettings(layout, descriptions), layout + '\0') << "no settings: the layout unchanged";
}

TEST(PatternParameters, BitFieldsOfBitTypeSettings)
{
    // 0xB4 is 10110100 in binary; shifted right by 2 and cut to four bits it leaves 1101, which is
    // 13.
    EXPECT_EQ(BitFields::fromBitsValue(0xB4, 2, 5), 13u);
    EXPECT_EQ(BitFields::fromBitsValue(0xB4, 5, 2), 0u);
    // The full width is an edge case: a mask made by shifting a 32-bit one by 32 would be
    // undefined.
    EXPECT_EQ(BitFields::fromBitsValue(0xFFFFFFFFu, 0, 31), 0xFFFFFFFFu);
    // The arguments are the field's value, the old word, and the first and last bit. Clearing bits
    // 4 to 6 of 0xFF leaves 0x8F, and 5 shifted left by 4 is 0x50, together 0xDF.
    EXPECT_EQ(BitFields::toBitsValue(5, 0xFF, 4, 6), 0xDFu);
    // The value is still put in at the first bit: 1 shifted left by 3 is 8, added to 0xF0.
    EXPECT_EQ(BitFields::toBitsValue(1, 0xF0, 3, 2), 0xF8u) << "nothing is cleared when last is below first";
    // Three bits hold at most 7, so 8 is the first value refused.
    EXPECT_FALSE(BitFields::ifValidBitsSettings(8, 0, 2));
    EXPECT_TRUE(BitFields::ifValidBitsSettings(7, 0, 2));
    // A reversed range has no bits, so only zero fits.
    EXPECT_TRUE(BitFields::ifValidBitsSettings(0, 3, 1));
    EXPECT_FALSE(BitFields::ifValidBitsSettings(1, 3, 1));
    EXPECT_TRUE(BitFields::ifValidBitsSettings(0xFFFFFFFFu, 0, 31));
    EXPECT_EQ(BitFields::fromBitsValue(1, -1, 40), 0u) << "positions outside 0 to 31 read nothing";
}
