#pragma once

#include "utils/base_array_property.h"

namespace Rvk10::Utils {

// Bytes returned by a raw device command; read as numbers they are decimal text.
class CommandResultProperty : public BaseArrayProperty {
public:
    using BaseArrayProperty::BaseArrayProperty;

    int subType() const override { return 6; }
    Property *copy() const override { return copyAs<CommandResultProperty>(); }
    std::uint32_t asInteger() const override;
    std::int64_t asTime_t() const override;
    double asDouble() const override;
    bool asBool() const override { return asInteger() != 0; }
    std::wstring asString() const override;
    std::wstring printableText() const override { return asString(); }
};

}
