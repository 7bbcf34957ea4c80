#pragma once

#include <duktape.h>
#include <string>

namespace Rvk10::Scripts {

// Pushes the function compiled from a script text with the engine's compile flags. The process
// keeps the bytecode of the texts it compiled, so that the same text (a built-in script or
// module, compiled again by every context) is loaded instead of compiled. Answers 0, or the
// engine's error code with the error pushed instead of a function.
duk_int_t pushCompiled(duk_context *ctx, const std::string &text, duk_uint_t flags);

}
