#pragma once

#include <string>

namespace Rvk10::Scripting {

// What every entry of a device setting template has: a shown name and a longer description.
class PatternEntry {
public:
    const std::wstring &getName() const { return m_name; }
    void setName(const std::wstring &name) { m_name = name; }
    const std::wstring &getDescription() const { return m_description; }
    void setDescription(const std::wstring &text) { m_description = text; }

protected:
    std::wstring m_name;
    std::wstring m_description;
};

}
