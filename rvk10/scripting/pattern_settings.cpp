#include "scripting/pattern_settings.h"

#include "scripting/pattern_json.h"
#include "scripting/pp_types.h"
#include "utils/encodings.h"

namespace Rvk10::Scripting {

namespace {

std::string patternUtf8(const std::wstring &text) { return Utils::Encodings::to_char(text, Utils::Encodings::UTF8); }

}

std::string PatternSettings::typeAsString() const { return ppTypes::settingsTypeToStr(m_type); }

std::string PatternSettings::addrToChar() const { return "user:" + std::to_string(m_address); }

template <typename Record> const Record *PatternSettings::find(VarParam::Kind kind) const
{
    for (const auto &record : m_varParams) {
        if (record->getName() == kind)
            return static_cast<const Record *>(record.get());
    }
    return nullptr;
}

template <typename Record> void PatternSettings::addNumberLimit(const Json::Value &var, const char *key)
{
    unsigned number = 0;
    if (!PatternJson::number(var, key, number))
        return;
    auto *record = new Record();
    record->setVal(number);
    setVarParam(record);
}

void PatternSettings::unmarshal(const Json::Value &json)
{
    if (!PatternJson::text(json, "name", m_name))
        return;
    PatternJson::text(json, "description", m_description);
    if (!PatternJson::number(json, "number", m_number) || !PatternJson::number(json, "address", m_address)
        || !PatternJson::number(json, "group", m_group))
        return;
    const Json::Value *param = PatternJson::member(json, "param", Json::objectValue);
    if (!param)
        return;
    std::string text;
    if (PatternJson::text(*param, "type", text))
        m_type = ppTypes::strToType(text);
    if (PatternJson::text(*param, "ui", text))
        m_typeUI = ppTypes::strToTypeUI(text);
    if (const Json::Value *bits = PatternJson::member(*param, "bits", Json::arrayValue)) {
        for (const Json::Value &bit : *bits) {
            if (!bit.isUInt() || bit.isBool())
                throw PatternJson::FormatError("bits");
            m_bits.push_back(bit.asUInt());
        }
    }
    const Json::Value *var = PatternJson::member(*param, "var", Json::objectValue);
    if (!var)
        return;
    addNumberLimit<varParamMaxLength>(*var, "maxLength");
    addNumberLimit<varParamMax>(*var, "max");
    addNumberLimit<varParamMin>(*var, "min");
    addNumberLimit<varParamDecPlaces>(*var, "decPlaces");
    std::wstring mask;
    if (PatternJson::text(*var, "mask", mask)) {
        auto *record = new varParamMask();
        record->setVal(mask);
        setVarParam(record);
    }
    if (const Json::Value *values = PatternJson::member(*var, "values", Json::arrayValue)) {
        auto record = std::make_unique<varParamValues>();
        for (Json::ArrayIndex i = 0; i < values->size(); ++i) {
            const Json::Value &entry = PatternJson::element(*values, i, "values");
            unsigned key = 0;
            unsigned value = 0;
            std::wstring description;
            PatternJson::number(entry, "key", key);
            PatternJson::number(entry, "value", value);
            PatternJson::text(entry, "description", description);
            record->addValue(key, value, description);
        }
        setVarParam(record.release());
    }
}

KKTParameterDescription PatternSettings::toKKTParam() const
{
    KKTParameterDescription description;
    description.access = addrToChar();
    description.number = m_number;
    description.name = m_name;
    switch (m_typeUI) {
    case ppTypes::UI_SPINBOX: description.inputKind = "int"; break;
    case ppTypes::UI_COLOR: description.inputKind = "color"; break;
    case ppTypes::UI_LIST: description.inputKind = "list"; break;
    case ppTypes::UI_TEXT: description.inputKind = "string"; break;
    case ppTypes::UI_CHECKBOX: description.inputKind = "bool"; break;
    case ppTypes::UI_IP: description.inputKind = "string"; break;
    default: break;
    }
    if (const auto *max = find<varParamMax>(VarParam::Max))
        description.max = max->getVal();
    if (const auto *min = find<varParamMin>(VarParam::Min))
        description.min = min->getVal();
    if (const auto *values = find<varParamValues>(VarParam::Values)) {
        std::vector<unsigned> keys;
        values->getKeys(keys);
        // The list has room for 31 choices: the ones past them are left out.
        for (std::size_t i = 0; i < keys.size() && i < KKTParameterDescription::MaxChoices; ++i) {
            KKTParameterDescription::Choice choice;
            choice.position = static_cast<int>(i);
            values->getValue(keys[i], choice.value, choice.text);
            description.choices.push_back(choice);
        }
    }
    description.choices.push_back(KKTParameterDescription::Choice());
    switch (m_type) {
    case ppTypes::PP_INT: description.kind = 1; break;
    case ppTypes::PP_STRING: description.kind = 5; break;
    case ppTypes::PP_DATE: description.kind = 6; break;
    case ppTypes::PP_COLOR: description.kind = 22; break;
    case ppTypes::PP_BIT:
        description.kind = 3;
        if (!m_bits.empty()) {
            description.firstBit = static_cast<int>(m_bits.front());
            description.lastBit = static_cast<int>(m_bits.back());
        }
        break;
    default: break;
    }
    return description;
}

Json::Value PatternSettings::toGUISection() const
{
    Json::Value section(Json::objectValue);
    section["fromPattern"] = true;
    section["is_cliche"] = false;
    section["name"] = patternUtf8(m_name);
    section["number"] = m_number;
    switch (m_typeUI) {
    case ppTypes::UI_SPINBOX:
        section["type"] = "int";
        if (const auto *min = find<varParamMin>(VarParam::Min))
            section["min"] = min->getVal();
        if (const auto *max = find<varParamMax>(VarParam::Max))
            section["max"] = max->getVal();
        break;
    case ppTypes::UI_COLOR:
        section["type"] = "color";
        section["min"] = 0;
        section["max"] = 16777215;
        break;
    case ppTypes::UI_LIST: {
        section["type"] = "list";
        Json::Value list(Json::arrayValue);
        if (const auto *values = find<varParamValues>(VarParam::Values)) {
            std::vector<unsigned> keys;
            values->getKeys(keys);
            for (unsigned key : keys) {
                unsigned value = 0;
                std::wstring text;
                values->getValue(key, value, text);
                Json::Value entry(Json::objectValue);
                entry["key"] = key;
                entry["description"] = patternUtf8(text);
                list.append(entry);
            }
        }
        section["values"] = list;
        break;
    }
    case ppTypes::UI_TEXT:
        section["type"] = "string";
        if (const auto *length = find<varParamMaxLength>(VarParam::MaxLength))
            section["max_length"] = length->getVal();
        if (const auto *places = find<varParamDecPlaces>(VarParam::DecPlaces)) {
            std::string validator = "^[0-9]+\\.";
            for (unsigned i = 0; i < places->getVal() && i < 64; ++i)
                validator += "[0-9]";
            section["validator"] = validator + "$";
        }
        break;
    case ppTypes::UI_CHECKBOX: {
        section["type"] = "bool";
        Json::Value list(Json::arrayValue);
        for (const auto &[key, text] : {std::pair{0, "Нет"}, std::pair{1, "Да"}}) {
            Json::Value entry(Json::objectValue);
            entry["key"] = key;
            entry["description"] = text;
            list.append(entry);
        }
        section["values"] = list;
        break;
    }
    case ppTypes::UI_IP:
        section["type"] = "string";
        section["max_length"] = 15;
        section["validator"] = "IPv4";
        break;
    default: break;
    }
    return section;
}

}
