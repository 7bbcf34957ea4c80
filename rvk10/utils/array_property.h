#pragma once

#include "utils/base_array_property.h"

namespace Rvk10::Utils {

// Plain bytes.
class ArrayProperty : public BaseArrayProperty {
public:
    using BaseArrayProperty::BaseArrayProperty;

    int subType() const override { return 0; }
    Property *copy() const override { return copyAs<ArrayProperty>(); }
};

}
