#include "scripting/pattern_parameters.h"

#include <fstream>
#include <iterator>
#include <json/value.h>
#include <stdexcept>

#include "utils/encodings.h"
#include "utils/json_utils.h"

namespace Rvk10::Scripting {

namespace {

const char *const patternTypeTexts[] = {"unknown", "int", "string", "date", "color", "bit"};
const char *const patternWrittenTypeTexts[] = {"unknown", "int", "string", "data", "color", "bit"};
const char *const patternUiTexts[] = {"unknown", "spinbox", "color", "list", "text", "checkbox", "ip"};
const char *const patternRegisterTexts[] = {"unknown", "int", "string", "double"};
const char *const patternSubAddressTexts[] = {"unknown", "receipt", "payment", "department"};

// Templates larger than this are refused before they are parsed.
constexpr std::size_t patternTextLimit = 4u << 20;

template<std::size_t N>
int patternIndexOf(const char *const (&table)[N], const std::string &text)
{
    for (std::size_t i = 0; i < N; ++i)
        if (text == table[i])
            return static_cast<int>(i);
    return 0;
}

bool patternPresent(const Json::Value &object, const char *key)
{
    return object.isObject() && object.isMember(key) && !object[key].isNull();
}

// A value of the wrong kind ends the load.
unsigned patternUnsigned(const Json::Value &value)
{
    if (value.isBool() || !value.isIntegral() || value.asLargestInt() < 0 || value.asLargestUInt() > 0xFFFFFFFFull)
        throw std::runtime_error("not an unsigned number");
    return static_cast<unsigned>(value.asLargestUInt());
}

std::string patternText(const Json::Value &value)
{
    if (!value.isString())
        throw std::runtime_error("not a text");
    return value.asString();
}

std::wstring patternWide(const Json::Value &value)
{
    return Utils::Encodings::to_wchar(patternText(value), Utils::Encodings::UTF8);
}

void readPatternVar(const Json::Value &var, PatternVarParams &out)
{
    if (!var.isObject())
        throw std::runtime_error("not an object");
    if (patternPresent(var, "maxLength")) {
        out.maxLength = patternUnsigned(var["maxLength"]);
        out.hasMaxLength = true;
    }
    if (patternPresent(var, "max")) {
        out.max = patternUnsigned(var["max"]);
        out.hasMax = true;
    }
    if (patternPresent(var, "min")) {
        out.min = patternUnsigned(var["min"]);
        out.hasMin = true;
    }
    if (patternPresent(var, "decPlaces")) {
        out.decPlaces = patternUnsigned(var["decPlaces"]);
        out.hasDecPlaces = true;
    }
    if (patternPresent(var, "mask")) {
        out.mask = patternWide(var["mask"]);
        out.hasMask = true;
    }
    if (patternPresent(var, "values")) {
        const Json::Value &values = var["values"];
        if (!values.isArray())
            throw std::runtime_error("not an array");
        out.hasValues = true;
        for (const Json::Value &entry : values) {
            const unsigned key = patternUnsigned(entry["key"]);
            const unsigned value = patternUnsigned(entry["value"]);
            const std::wstring text = patternPresent(entry, "description") ? patternWide(entry["description"]) : std::wstring();
            out.values.emplace(key, std::make_pair(value, text));
        }
    }
}

// Reading stops quietly at the first of the required keys that is missing.
void readPatternSetting(const Json::Value &json, PatternSettings &out)
{
    if (!patternPresent(json, "name"))
        return;
    out.name = patternWide(json["name"]);
    if (patternPresent(json, "description"))
        out.description = patternWide(json["description"]);
    if (!patternPresent(json, "number"))
        return;
    out.number = patternUnsigned(json["number"]);
    if (!patternPresent(json, "address"))
        return;
    out.address = patternUnsigned(json["address"]);
    if (!patternPresent(json, "group"))
        return;
    out.group = patternUnsigned(json["group"]);
    if (!patternPresent(json, "param"))
        return;
    const Json::Value &param = json["param"];
    if (!param.isObject())
        throw std::runtime_error("not an object");
    if (patternPresent(param, "type"))
        out.type = PatternParameters::strToType(patternText(param["type"]));
    if (patternPresent(param, "ui"))
        out.typeUI = PatternParameters::strToTypeUI(patternText(param["ui"]));
    if (patternPresent(param, "bits")) {
        if (!param["bits"].isArray())
            throw std::runtime_error("not an array");
        for (const Json::Value &bit : param["bits"])
            out.bits.push_back(patternUnsigned(bit));
    }
    if (patternPresent(param, "var"))
        readPatternVar(param["var"], out.var);
}

void readPatternRegister(const Json::Value &json, PatternRegister &out)
{
    if (!patternPresent(json, "name"))
        return;
    out.name = patternWide(json["name"]);
    if (patternPresent(json, "description"))
        out.description = patternWide(json["description"]);
    if (!patternPresent(json, "address"))
        return;
    out.address = patternUnsigned(json["address"]);
    if (!patternPresent(json, "number"))
        return;
    out.number = patternUnsigned(json["number"]);
    if (!patternPresent(json, "type"))
        return;
    out.type = PatternParameters::strToRegType(patternText(json["type"]));
    if (!json["UISubAddress"].isArray())
        return;
    for (const Json::Value &slot : json["UISubAddress"]) {
        if (!patternPresent(slot, "number"))
            continue;
        const unsigned number = patternUnsigned(slot["number"]);
        const int kind = patternPresent(slot, "type") ? PatternParameters::strToSubAddr(patternText(slot["type"])) : 0;
        // A slot past the third does not exist.
        if (number < 3)
            out.subAddress[number] = kind;
    }
}

void readPatternTag(const Json::Value &json, PatternTag &out)
{
    if (!patternPresent(json, "name"))
        return;
    out.name = patternWide(json["name"]);
    if (patternPresent(json, "description"))
        out.description = patternWide(json["description"]);
    if (patternPresent(json, "number"))
        out.number = patternUnsigned(json["number"]);
}

const Json::Value &patternList(const Json::Value &json, const char *key)
{
    static const Json::Value none(Json::arrayValue);
    if (!patternPresent(json, key))
        return none;
    if (!json[key].isArray())
        throw std::runtime_error("not an array");
    return json[key];
}

std::string patternUtf8(const std::wstring &text)
{
    return Utils::Encodings::to_char(text, Utils::Encodings::UTF8);
}

std::wstring patternCompact(const Json::Value &list)
{
    // An empty list is still an array.
    return list.empty() ? std::wstring(L"[]") : Utils::JsonUtils::jsonToStringFast(list);
}

}

bool PatternParameters::loadFromString(const std::wstring &text)
{
    try {
        const std::string utf8 = patternUtf8(text);
        if (utf8.size() > patternTextLimit)
            return false;
        Json::Value root;
        if (!Utils::JsonUtils::parse(utf8, root) || !root.isObject())
            return false;
        unmarshal(root);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool PatternParameters::loadFromFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string text;
    std::istreambuf_iterator<char> it(in), end;
    for (; it != end && text.size() <= patternTextLimit; ++it)
        text.push_back(*it);
    if (text.size() > patternTextLimit)
        return false;
    return loadFromString(Utils::Encodings::to_wchar(text, Utils::Encodings::UTF8));
}

void PatternParameters::unmarshal(const Json::Value &json)
{
    clear();
    if (patternPresent(json, "dateTime"))
        dateTime = patternWide(json["dateTime"]);
    if (patternPresent(json, "id"))
        id = patternUnsigned(json["id"]);
    // Every element stays in its list, also one whose read stopped early or failed.
    for (const Json::Value &element : patternList(json, "settings")) {
        settings.emplace_back();
        readPatternSetting(element, settings.back());
    }
    for (const Json::Value &element : patternList(json, "registers")) {
        registers.emplace_back();
        readPatternRegister(element, registers.back());
    }
    for (const Json::Value &element : patternList(json, "tags")) {
        tags.emplace_back();
        readPatternTag(element, tags.back());
    }
}

void PatternParameters::clear()
{
    dateTime.clear();
    id = 0;
    settings.clear();
    registers.clear();
    tags.clear();
}

bool PatternParameters::getRegister(std::size_t index, PatternRegister &out) const
{
    if (index >= registers.size())
        return false;
    out = registers[index];
    return true;
}

bool PatternParameters::getTag(std::size_t index, PatternTag &out) const
{
    if (index >= tags.size())
        return false;
    out = tags[index];
    return true;
}

bool PatternParameters::getRegisterByNumber(unsigned number, PatternRegister &out) const
{
    for (const PatternRegister &r : registers)
        if (r.number == number) {
            out = r;
            return true;
        }
    return false;
}

const PatternSettings *PatternParameters::getSettigs(std::size_t index) const
{
    return index < settings.size() ? &settings[index] : nullptr;
}

bool PatternParameters::hasTag(unsigned number) const
{
    if (tags.empty())
        return true;
    for (const PatternTag &tag : tags)
        if (tag.number == number)
            return true;
    return false;
}

std::wstring PatternParameters::registersText(bool withDescription) const
{
    Json::Value list(Json::arrayValue);
    for (const PatternRegister &r : registers) {
        Json::Value item;
        item["name"] = patternUtf8(r.name);
        item["number"] = r.number;
        item["type"] = regTypeToStr(r.type);
        if (withDescription)
            item["description"] = patternUtf8(r.description);
        list.append(item);
    }
    return patternCompact(list);
}

std::wstring PatternParameters::registersAsStr() const
{
    return registersText(false);
}

std::wstring PatternParameters::registersDescriptionAsStr() const
{
    return registersText(true);
}

std::wstring PatternParameters::tagsDescriptionAsStr() const
{
    Json::Value list(Json::arrayValue);
    for (const PatternTag &tag : tags) {
        Json::Value item;
        item["name"] = patternUtf8(tag.name);
        item["number"] = tag.number;
        item["description"] = patternUtf8(tag.description);
        list.append(item);
    }
    return patternCompact(list);
}

std::wstring PatternParameters::settingsDescriptionAsStr() const
{
    Json::Value list(Json::arrayValue);
    for (const PatternSettings &s : settings) {
        Json::Value item;
        item["name"] = patternUtf8(s.name);
        item["number"] = s.number;
        item["description"] = patternUtf8(s.description);
        item["type"] = settingsTypeToStr(s.type);
        list.append(item);
    }
    return patternCompact(list);
}

int PatternParameters::strToType(const std::string &text)
{
    return patternIndexOf(patternTypeTexts, text);
}

int PatternParameters::strToTypeUI(const std::string &text)
{
    return patternIndexOf(patternUiTexts, text);
}

int PatternParameters::strToRegType(const std::string &text)
{
    return patternIndexOf(patternRegisterTexts, text);
}

int PatternParameters::strToSubAddr(const std::string &text)
{
    return patternIndexOf(patternSubAddressTexts, text);
}

std::string PatternParameters::settingsTypeToStr(int type)
{
    return type > 0 && type < static_cast<int>(std::size(patternWrittenTypeTexts)) ? patternWrittenTypeTexts[type]
                                                                                   : std::string();
}

std::string PatternParameters::regTypeToStr(int type)
{
    return type > 0 && type < static_cast<int>(std::size(patternRegisterTexts)) ? patternRegisterTexts[type]
                                                                                : std::string();
}

}
