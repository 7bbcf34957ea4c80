#pragma once

#include <duktape.h>

namespace Rvk10::Scripts {

// The globals every script engine gets besides Rvk: the Result constructor, the conversions
// ToUInt32 and ToUInt16, sleep, and the File constructor with the file functions.
void createResultObject(duk_context *ctx);
void createUtils(duk_context *ctx);
void createFileRoutine(duk_context *ctx);

// Whether the value at idx was built by the global Result constructor.
bool isResult(duk_context *ctx, duk_idx_t idx);

}
