#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Rvk10::Scripting {

// One limit or choice list of a templated setting ("var" of its "param"): the kind code, a set
// flag and the payload of its kind. The kinds are the small classes below.
class VarParam {
public:
    enum Kind { MaxLength = 0, Max, Min, DecPlaces, Mask, Values };

    explicit VarParam(Kind kind) : m_kind(kind) {}
    virtual ~VarParam() = default;

    Kind getName() const { return m_kind; }
    bool isSet() const { return m_set; }

protected:
    bool m_set = false;

private:
    Kind m_kind;
};

// A number limit of the kind.
template <VarParam::Kind K> class varParamNumber : public VarParam {
public:
    varParamNumber() : VarParam(K) {}
    void setVal(unsigned value)
    {
        m_value = value;
        m_set = true;
    }
    unsigned getVal() const { return m_value; }

private:
    unsigned m_value = 0;
};

using varParamMax = varParamNumber<VarParam::Max>;
using varParamMin = varParamNumber<VarParam::Min>;
using varParamDecPlaces = varParamNumber<VarParam::DecPlaces>;

// The longest text; it keeps a set flag of its own (the base flag stays false).
class varParamMaxLength : public VarParam {
public:
    varParamMaxLength() : VarParam(MaxLength) {}
    void setVal(unsigned value)
    {
        m_value = value;
        m_valueSet = true;
    }
    unsigned getVal() const { return m_value; }
    bool isValueSet() const { return m_valueSet; }

private:
    unsigned m_value = 0;
    bool m_valueSet = false;
};

class varParamMask : public VarParam {
public:
    varParamMask() : VarParam(Mask) {}
    void setVal(const std::wstring &value)
    {
        m_value = value;
        m_set = true;
    }
    const std::wstring &getVal() const { return m_value; }

private:
    std::wstring m_value;
};

// The choices of a list: key to (value, text), ordered by key.
class varParamValues : public VarParam {
public:
    varParamValues() : VarParam(Values) {}
    // A key already present keeps its first value.
    void addValue(unsigned key, unsigned value, const std::wstring &text)
    {
        m_values.emplace(key, std::make_pair(value, text));
        m_set = true;
    }
    bool getValue(unsigned key, unsigned &value, std::wstring &text) const
    {
        const auto found = m_values.find(key);
        if (found == m_values.end())
            return false;
        value = found->second.first;
        text = found->second.second;
        return true;
    }
    bool getKeys(std::vector<unsigned> &keys) const
    {
        keys.clear();
        for (const auto &entry : m_values)
            keys.push_back(entry.first);
        return !keys.empty();
    }
    std::size_t count() const { return m_values.size(); }

private:
    std::map<unsigned, std::pair<unsigned, std::wstring>> m_values;
};

}
