#pragma once

#include <duktape.h>

namespace Rvk10::Scripts {

class JSDriver;

// Builds the global Rvk: the natives over the driver facade, IGNORE_IF_EMPTY, the library's
// constants, and the hidden pointers to the facade and to the scripts folder (NUL-terminated,
// owned by the caller, which outlives the engine's use of it).
void createRvkObject(duk_context *ctx, JSDriver *driver, const char *scriptsPath);

// The facade behind the this-object of a native; throws a script error when there is none.
JSDriver *native(duk_context *ctx);

// The scripts folder held by the global Rvk.
const char *rvkScriptsPath(duk_context *ctx);

}
