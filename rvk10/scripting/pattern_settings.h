#pragma once

#include <json/value.h>
#include <memory>
#include <string>
#include <vector>

#include "scripting/kkt_parameter_description.h"
#include "scripting/pattern_entry.h"
#include "scripting/var_param.h"

namespace Rvk10::Scripting {

// One setting of a device setting template: its name, number, where the register keeps it,
// its layout section, value type, input kind, bits and limits.
class PatternSettings : public PatternEntry {
public:
    unsigned getNumber() const { return m_number; }
    unsigned getGroupNum() const { return m_group; }
    unsigned getAddress() const { return m_address; }
    int getType() const { return m_type; }
    int getTypeUI() const { return m_typeUI; }
    const std::vector<unsigned> &getBits() const { return m_bits; }
    std::size_t varParamsCount() const { return m_varParams.size(); }
    const VarParam *varParam(std::size_t index) const { return index < m_varParams.size() ? m_varParams[index].get() : nullptr; }
    std::string typeAsString() const;
    void setVarParam(VarParam *record) { m_varParams.emplace_back(record); }

    // Reads the setting; stops quietly at the first missing name, number, address, group or
    // param, keeping what it read. A member of the wrong kind throws PatternJson::FormatError.
    void unmarshal(const Json::Value &json);
    KKTParameterDescription toKKTParam() const;
    Json::Value toGUISection() const;
    // "user:" and the address.
    std::string addrToChar() const;

private:
    template <typename Record> const Record *find(VarParam::Kind kind) const;
    template <typename Record> void addNumberLimit(const Json::Value &var, const char *key);

    unsigned m_number = 0;
    unsigned m_address = 0;
    unsigned m_group = 0;
    int m_type = 0;
    int m_typeUI = 0;
    std::vector<unsigned> m_bits;
    std::vector<std::unique_ptr<VarParam>> m_varParams;
};

}
