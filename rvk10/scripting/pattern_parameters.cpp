#include "scripting/pattern_parameters.h"

#include <fstream>
#include <json/writer.h>
#include <sstream>

#include "scripting/pattern_json.h"
#include "utils/encodings.h"
#include "utils/json_utils.h"

namespace Rvk10::Scripting {

namespace {

using Utils::Encodings::to_char;
using Utils::Encodings::UTF8;

// A template file is a small document; a larger one is refused unread.
const std::streamoff TEMPLATE_FILE_LIMIT = 4 * 1024 * 1024;

std::string compactJson(const Json::Value &value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

std::string firstWord(const std::string &text)
{
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return std::string();
    const std::size_t end = text.find(' ', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool numberIs(const Json::Value &entry, unsigned number)
{
    const Json::Value &value = entry.isObject() ? entry.get("number", Json::Value()) : Json::Value();
    return value.isUInt() && !value.isBool() && value.asUInt() == number;
}

}

bool PatternParameters::loadFromString(const std::wstring &text) { return loadFromUtf8(to_char(text, UTF8)); }

bool PatternParameters::loadFromUtf8(const std::string &text)
{
    Json::Value root;
    if (!Utils::JsonUtils::parse(text, root))
        return false;
    try {
        unmarshal(root);
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

bool PatternParameters::loadFromFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        return false;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0 || size > TEMPLATE_FILE_LIMIT)
        return false;
    file.seekg(0, std::ios::beg);
    std::ostringstream content;
    content << file.rdbuf();
    return loadFromUtf8(content.str());
}

void PatternParameters::clear()
{
    m_dateTime.clear();
    m_id = 0;
    m_settings.clear();
    m_registers.clear();
    m_tags.clear();
}

void PatternParameters::unmarshal(const Json::Value &json)
{
    clear();
    if (!json.isObject())
        throw PatternJson::FormatError("template");
    PatternJson::text(json, "dateTime", m_dateTime);
    PatternJson::number(json, "id", m_id);
    if (const Json::Value *settings = PatternJson::member(json, "settings", Json::arrayValue)) {
        for (Json::ArrayIndex i = 0; i < settings->size(); ++i) {
            m_settings.push_back(std::make_unique<PatternSettings>());
            m_settings.back()->unmarshal(PatternJson::element(*settings, i, "settings"));
        }
    }
    if (const Json::Value *registers = PatternJson::member(json, "registers", Json::arrayValue)) {
        for (Json::ArrayIndex i = 0; i < registers->size(); ++i) {
            m_registers.push_back(std::make_unique<PatternRegister>());
            m_registers.back()->unmarshal(PatternJson::element(*registers, i, "registers"));
        }
    }
    if (const Json::Value *tags = PatternJson::member(json, "tags", Json::arrayValue)) {
        for (Json::ArrayIndex i = 0; i < tags->size(); ++i) {
            m_tags.push_back(std::make_unique<PatternTag>());
            m_tags.back()->unmarshal(PatternJson::element(*tags, i, "tags"));
        }
    }
}

bool PatternParameters::getRegister(std::size_t index, PatternRegister &out) const
{
    if (index >= m_registers.size())
        return false;
    out = *m_registers[index];
    return true;
}

bool PatternParameters::getTag(std::size_t index, PatternTag &out) const
{
    if (index >= m_tags.size())
        return false;
    out = *m_tags[index];
    return true;
}

bool PatternParameters::getRegisterByNumber(unsigned number, PatternRegister &out) const
{
    for (const auto &entry : m_registers) {
        if (entry->getNumber() == number) {
            out = *entry;
            return true;
        }
    }
    return false;
}

const PatternSettings *PatternParameters::getSettigs(std::size_t index) const
{
    return index < m_settings.size() ? m_settings[index].get() : nullptr;
}

bool PatternParameters::hasTag(unsigned number) const
{
    if (m_tags.empty())
        return true;
    for (const auto &tag : m_tags) {
        if (tag->getNumber() == number)
            return true;
    }
    return false;
}

// A compact JSON array with one object per entry of the list, as the describe function fills it.
template <typename Entry, typename Describe>
std::string describeAll(const std::vector<std::unique_ptr<Entry>> &list, Describe describe)
{
    Json::Value all(Json::arrayValue);
    for (const auto &entry : list) {
        Json::Value item(Json::objectValue);
        item["name"] = to_char(entry->getName(), UTF8);
        item["number"] = entry->getNumber();
        describe(*entry, item);
        all.append(item);
    }
    return compactJson(all);
}

std::string PatternParameters::registersAsStr() const
{
    return describeAll(m_registers, [](const PatternRegister &entry, Json::Value &item) { item["type"] = entry.typeAsString(); });
}

std::string PatternParameters::registersDescriptionAsStr() const
{
    return describeAll(m_registers, [](const PatternRegister &entry, Json::Value &item) {
        item["type"] = entry.typeAsString();
        item["description"] = to_char(entry.getDescription(), UTF8);
    });
}

std::string PatternParameters::tagsDescriptionAsStr() const
{
    return describeAll(m_tags, [](const PatternTag &entry, Json::Value &item) {
        item["description"] = to_char(entry.getDescription(), UTF8);
    });
}

std::string PatternParameters::settingsDescriptionAsStr() const
{
    return describeAll(m_settings, [](const PatternSettings &entry, Json::Value &item) {
        item["description"] = to_char(entry.getDescription(), UTF8);
        item["type"] = entry.typeAsString();
    });
}

std::string PatternParameters::mergeGUISettings(const std::string &layout,
                                                const std::map<unsigned, KKTParameterDescription> &descriptions) const
{
    if (m_settings.empty())
        return layout + '\0';
    Json::Value root;
    if (!Utils::JsonUtils::parse(layout, root) || !root.isArray())
        return layout + '\0';
    for (const auto &setting : m_settings) {
        const std::string group = std::to_string(setting->getGroupNum());
        Json::Value *target = nullptr;
        bool removed = false;
        for (Json::Value &section : root) {
            if (!section.isObject() || !section.isMember("section") || !section["section"].isString())
                continue;
            const bool listed = section.isMember("parameters") && section["parameters"].isArray();
            if (!target && firstWord(section["section"].asString()) == group && listed)
                target = &section;
            if (!removed && listed) {
                Json::Value &parameters = section["parameters"];
                for (Json::ArrayIndex i = 0; i < parameters.size(); ++i) {
                    if (numberIs(parameters[i], setting->getNumber())) {
                        Json::Value dropped;
                        parameters.removeIndex(i, &dropped);
                        removed = true;
                        break;
                    }
                }
            }
            if (target && removed)
                break;
        }
        if (target)
            (*target)["parameters"].append(setting->toGUISection());
    }
    // User-memory settings are shown only as the template describes them.
    for (Json::Value &section : root) {
        if (!section.isObject() || !section.isMember("section") || !section.isMember("parameters")
            || !section["parameters"].isArray())
            continue;
        Json::Value &parameters = section["parameters"];
        for (Json::ArrayIndex i = parameters.size(); i-- > 0;) {
            const Json::Value &entry = parameters[i];
            if (!entry.isObject() || entry.get("fromPattern", false) == Json::Value(true))
                continue;
            const Json::Value &number = entry.get("number", Json::Value());
            if (!number.isUInt() || number.isBool())
                continue;
            const auto description = descriptions.find(number.asUInt());
            if (description == descriptions.end())
                continue;
            const std::string &access = description->second.access;
            if (access.substr(0, access.find(':')) == "user") {
                Json::Value dropped;
                parameters.removeIndex(i, &dropped);
            }
        }
    }
    return compactJson(root) + '\0';
}

}
