#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Rvk10::Scripting {

// The records of a register's template (PatternParameters): one setting, one readable register
// and one fiscal tag as the template describes them. Types and kinds are indexes of the text
// tables of PatternParameters (0 for a text the table does not hold).

// The limits and choices of a templated setting; each is present only when the template gives it.
struct PatternVarParams {
    bool hasMaxLength = false, hasMax = false, hasMin = false, hasDecPlaces = false, hasMask = false;
    unsigned maxLength = 0, max = 0, min = 0, decPlaces = 0;
    std::wstring mask;
    // Choices by key: the device value and its text; a key keeps its first entry.
    std::map<unsigned, std::pair<unsigned, std::wstring>> values;
    bool hasValues = false;
};

struct PatternSettings {
    std::wstring name, description;
    unsigned number = 0;
    unsigned address = 0;
    unsigned group = 0;
    int type = 0;     // "unknown", "int", "string", "date", "color", "bit"
    int typeUI = 0;   // "unknown", "spinbox", "color", "list", "text", "checkbox", "ip"
    std::vector<unsigned> bits;
    PatternVarParams var;
};

struct PatternRegister {
    std::wstring name, description;
    unsigned address = 0;
    unsigned number = 0;
    int type = 0;                 // "unknown", "int", "string", "double"
    int subAddress[3] = {0, 0, 0};  // "unknown", "receipt", "payment", "department"

    int getSubAddress(unsigned slot) const { return slot < 3 ? subAddress[slot] : 0; }
};

struct PatternTag {
    std::wstring name, description;
    unsigned number = 0;
};

}
