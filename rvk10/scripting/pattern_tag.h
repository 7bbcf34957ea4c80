#pragma once

#include <json/value.h>
#include <string>

#include "scripting/pattern_entry.h"

namespace Rvk10::Scripting {

// A fiscal tag that a device setting template names.
class PatternTag : public PatternEntry {
public:
    unsigned getNumber() const { return m_number; }

    // Reads the tag; a missing name stops the read.
    void unmarshal(const Json::Value &json);

private:
    unsigned m_number = 0;
};

}
