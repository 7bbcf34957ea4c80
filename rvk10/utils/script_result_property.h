#pragma once

#include "utils/base_array_property.h"

namespace Rvk10::Utils {

// Bytes returned by a device script (code page 866 text).
class ScriptResultProperty : public BaseArrayProperty {
public:
    using BaseArrayProperty::BaseArrayProperty;

    int subType() const override { return 5; }
    Property *copy() const override { return copyAs<ScriptResultProperty>(); }
    std::wstring asString() const override;
};

}
