#pragma once

#include <gtest/gtest.h>
#include <functional>
#include <initializer_list>
#include <string>

#include "emulator_link.h"
#include "utils/bool_property.h"
#include "utils/double_property.h"
#include "utils/integer_property.h"
#include "utils/properties.h"
#include "utils/string_property.h"
#include "utils/exception.h"

// The driver error a call ends with, or 0.
inline int errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Rvk10::Utils::Exception &error) {
        return error.code();
    }
    return 0;
}

// Answer rows put in front of the emulator's table.
inline void putRows(EmulatorDevice &link, std::initializer_list<const char *> rows)
{
    for (const char *row : rows)
        ASSERT_EQ(link.emulator().control(std::string("answer ") + row), "OK") << row;
}

// Parameter lists that free what they hold.
struct Parameters {
    Rvk10::Utils::Properties list;
    ~Parameters() { list.reset(); }
    Parameters &integer(int id, std::uint32_t value)
    {
        list.push_back(new Rvk10::Utils::IntegerProperty(id, value));
        return *this;
    }
    Parameters &real(int id, double value)
    {
        list.push_back(new Rvk10::Utils::DoubleProperty(id, value));
        return *this;
    }
    Parameters &text(int id, const std::wstring &value)
    {
        list.push_back(new Rvk10::Utils::StringProperty(id, value));
        return *this;
    }
    Parameters &flag(int id, bool value)
    {
        list.push_back(new Rvk10::Utils::BoolProperty(id, value));
        return *this;
    }
};
