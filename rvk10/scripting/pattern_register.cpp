#include "scripting/pattern_register.h"

#include "scripting/pattern_json.h"
#include "scripting/pp_types.h"

namespace Rvk10::Scripting {

std::string PatternRegister::typeAsString() const { return ppTypes::regTypeToStr(m_type); }

void PatternRegister::unmarshal(const Json::Value &json)
{
    if (!PatternJson::text(json, "name", m_name))
        return;
    PatternJson::text(json, "description", m_description);
    std::string type;
    if (!PatternJson::number(json, "address", m_address) || !PatternJson::number(json, "number", m_number)
        || !PatternJson::text(json, "type", type))
        return;
    m_type = ppTypes::strToRegType(type);
    const Json::Value &slots = json.get("UISubAddress", Json::Value());
    if (!slots.isArray())
        return;
    for (const Json::Value &slot : slots) {
        unsigned number = 0;
        std::string kind;
        // Elements without a slot number, and slots past the third, name nothing.
        if (!slot.isObject() || !PatternJson::number(slot, "number", number) || number >= SubAddressSlots)
            continue;
        PatternJson::text(slot, "type", kind);
        m_subAddress[number] = ppTypes::strToSubAddr(kind);
    }
}

}
