#pragma once

#include <cstddef>

namespace Rvk10::Scripts {

// One constant of the script host object: a number, or a text when text is set.
struct ScriptConstant {
    const char *name;
    double value;
    const char *text;
};

// Generated from the library's data files and its C header.
extern const ScriptConstant scriptConstants[];
extern const std::size_t scriptConstantCount;

}
