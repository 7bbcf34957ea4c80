#pragma once

#include "utils/fn_array_property.h"

namespace Rvk10::Utils {

// A money amount in kopecks, VLN form (little-endian).
class VLNProperty : public FNArrayProperty {
public:
    using FNArrayProperty::FNArrayProperty;

    int subType() const override { return 3; }
    Property *copy() const override { return copyAs<VLNProperty>(); }
    double asDouble() const override;
};

}
