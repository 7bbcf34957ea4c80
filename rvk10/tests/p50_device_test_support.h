#pragma once

#include <gtest/gtest.h>
#include <functional>
#include <initializer_list>
#include <string>

#include "emulator_link.h"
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
