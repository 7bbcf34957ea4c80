#pragma once

#include "utils/fn_array_property.h"

namespace Rvk10::Utils {

// Text bytes of a protocol 2.x register (its own character table); the log shows all bytes.
class Orbek2FNArrayProperty : public FNArrayProperty {
public:
    using FNArrayProperty::FNArrayProperty;

    int subType() const override { return 2; }
    Property *copy() const override { return copyAs<Orbek2FNArrayProperty>(); }
    std::wstring asString() const override;
    std::wstring printableText() const override;
};

}
