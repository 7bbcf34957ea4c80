#include "utils/json_property.h"

#include <json/value.h>

#include "utils/json_utils.h"

namespace Rvk10::Utils {

JsonProperty::JsonProperty(int id, const std::wstring &text, bool printable, bool user) : StringProperty(id, text, printable, user) {}

JsonProperty::JsonProperty(int id, const Json::Value &value, bool printable, bool user)
    : StringProperty(id, JsonUtils::jsonToStringFast(value), printable, user)
{
}

std::wstring JsonProperty::printableText() const
{
    if (str().empty())
        return {};
    Json::Value root;
    if (!JsonUtils::parse(Encodings::to_char(str(), Encodings::UTF8), root))
        return {};
    return JsonUtils::jsonToStringStyled(root);
}

Property *JsonProperty::copy() const
{
    return new StringProperty(id(), str(), isPrintable(), isUser());
}

}
