#pragma once
// One named property of the classic interface: its name, the observer of its
// writes, its current value and its initial value.

#include "classic/PropertyNotificator.h"

#include <string_view>
#include <utility>

namespace oxdrv {

template <class T>
class Property {
public:
    Property(std::string_view name, PropertyNotificator* notificator, T initial)
        : name_(name), notificator_(notificator), value_(initial), initial_(std::move(initial))
    {
    }
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    // A value the library produces: "changed" when it differs, "touched" always.
    void set(T value)
    {
        if (!(value == value_)) {
            value_ = std::move(value);
            if (notificator_)
                notificator_->changed(name_);
        }
        if (notificator_)
            notificator_->touched(name_);
    }

    // A value the caller gives: stored when it differs, "touched" always.
    void assign(const T& value)
    {
        if (!(value == value_))
            value_ = value;
        if (notificator_)
            notificator_->touched(name_);
    }

    const T& get() const
    {
        if (notificator_ && !notificator_->is_set_by_user(name_))
            return initial_;
        return value_;
    }

    std::string_view name() const { return name_; }
    const T& initial() const { return initial_; }

private:
    std::string_view name_;
    PropertyNotificator* notificator_;
    T value_;
    T initial_;
};

} // namespace oxdrv
