#include "scripting/pattern_tag.h"

#include "scripting/pattern_json.h"

namespace Rvk10::Scripting {

void PatternTag::unmarshal(const Json::Value &json)
{
    if (!PatternJson::text(json, "name", m_name))
        return;
    PatternJson::text(json, "description", m_description);
    PatternJson::number(json, "number", m_number);
}

}
