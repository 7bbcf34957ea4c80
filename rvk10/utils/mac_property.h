/*
 * Adds to the byte-array property a subtype number, a copy of its own class and a colon-separated
 * text.
 */
#pragma once

#include "utils/base_array_property.h"

namespace Rvk10::Utils {

// A 6-byte MAC address.
class MACProperty : public BaseArrayProperty {
public:
    using BaseArrayProperty::BaseArrayProperty;

    int subType() const override { return 4; }
    Property *copy() const override { return copyAs<MACProperty>(); }
    std::wstring asString() const override;
};

}
