#pragma once
// The observer of the classic interface's property writes.

#include <string_view>

namespace oxdrv {

class PropertyNotificator {
public:
    // The value of the property changed.
    virtual void changed(std::string_view name) = 0;
    // The property was written, changed or not.
    virtual void touched(std::string_view name) = 0;
    // Whether reads of the property give its current value (true) or its initial one.
    virtual bool is_set_by_user(std::string_view name) = 0;

protected:
    ~PropertyNotificator() = default;
};

} // namespace oxdrv
