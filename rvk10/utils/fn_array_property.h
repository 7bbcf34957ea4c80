#pragma once

#include "utils/base_array_property.h"

namespace Rvk10::Utils {

// Text bytes read from the fiscal storage (code page 866).
class FNArrayProperty : public BaseArrayProperty {
public:
    using BaseArrayProperty::BaseArrayProperty;

    int subType() const override { return 1; }
    Property *copy() const override { return copyAs<FNArrayProperty>(); }
    std::wstring asString() const override;
};

}
