#pragma once

#include <string>

namespace Rvk10::Scripts {

// A built-in JavaScript text (NUL-terminated UTF-8) and its name; the generated tables end
// with a row of null pointers.
struct BuiltinScript {
    const char *name;
    const char *text;
};

extern const BuiltinScript builtinTaskScripts[];
extern const BuiltinScript builtinLibraryScripts[];
extern const BuiltinScript builtinExecScripts[];

// The built-in text of a name, or the empty string.
std::string getInternalJsonScript(const std::string &type);
std::string getInternalLibScript(const std::string &name);
std::string getInternalExecScript(const std::string &name);

}
