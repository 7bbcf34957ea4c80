#pragma once

#include <duktape.h>

namespace Rvk10::Scripts {

class JSDriver;
class ScriptLimits;

// What an engine heap made with it as its user data keeps of its global Rvk: the object's heap
// address and its facade, so that a native called on that very object finds the facade
// without a property look-up (the object lives as long as the heap: the globals reset keeps it).
struct RvkHost {
    void *object = nullptr;
    JSDriver *driver = nullptr;
    // What the heap's scripts may spend (its memory functions and time-out check read it).
    ScriptLimits *limits = nullptr;
};

// Builds the global Rvk: the natives over the driver facade, IGNORE_IF_EMPTY, the library's
// constants, and the hidden pointers to the facade and to the scripts folder (NUL-terminated,
// owned by the caller, which outlives the engine's use of it). The heap's user data is the
// RvkHost the object is written to, or null.
void createRvkObject(duk_context *ctx, JSDriver *driver, const char *scriptsPath);

// The facade behind the this-object of a native; throws a script error when there is none.
JSDriver *native(duk_context *ctx);

// The scripts folder held by the global Rvk.
const char *rvkScriptsPath(duk_context *ctx);

}
