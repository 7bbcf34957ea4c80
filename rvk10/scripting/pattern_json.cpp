#include "scripting/pattern_json.h"

#include "utils/encodings.h"

namespace Rvk10::Scripting {

bool PatternJson::text(const Json::Value &object, const char *key, std::string &out)
{
    const Json::Value &value = object.get(key, Json::Value());
    if (value.isNull())
        return false;
    if (!value.isString())
        throw FormatError(key);
    out = value.asString();
    return true;
}

bool PatternJson::text(const Json::Value &object, const char *key, std::wstring &out)
{
    std::string utf8;
    if (!text(object, key, utf8))
        return false;
    out = Utils::Encodings::to_wchar(utf8, Utils::Encodings::UTF8);
    return true;
}

bool PatternJson::number(const Json::Value &object, const char *key, unsigned &out)
{
    const Json::Value &value = object.get(key, Json::Value());
    if (value.isNull())
        return false;
    if (!value.isUInt() || value.isBool())
        throw FormatError(key);
    out = value.asUInt();
    return true;
}

const Json::Value *PatternJson::member(const Json::Value &object, const char *key, Json::ValueType kind)
{
    const Json::Value *value = object.find(key, key + std::char_traits<char>::length(key));
    if (!value || value->isNull())
        return nullptr;
    if (value->type() != kind)
        throw FormatError(key);
    return value;
}

const Json::Value &PatternJson::element(const Json::Value &list, Json::ArrayIndex index, const char *key)
{
    const Json::Value &value = list[index];
    if (!value.isObject())
        throw FormatError(key);
    return value;
}

}
