#pragma once

#include <json/value.h>
#include <string>

#include "scripting/pattern_entry.h"

namespace Rvk10::Scripting {

// A register that a device setting template lists: a counter or value read by number, with
// its address, type and the kinds of its three sub-address slots.
class PatternRegister : public PatternEntry {
public:
    static constexpr int SubAddressSlots = 3;

    unsigned getAddress() const { return m_address; }
    unsigned getNumber() const { return m_number; }
    int getType() const { return m_type; }
    std::string typeAsString() const;
    // The kind of a slot; 0 for slots past the third.
    int getSubAddress(unsigned slot) const { return slot < SubAddressSlots ? m_subAddress[slot] : 0; }

    // Reads the register; stops quietly at the first missing name, address, number or type.
    void unmarshal(const Json::Value &json);

private:
    unsigned m_address = 0;
    unsigned m_number = 0;
    int m_type = 0;
    int m_subAddress[SubAddressSlots] = {0, 0, 0};
};

}
