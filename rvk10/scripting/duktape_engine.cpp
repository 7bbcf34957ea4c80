// The JavaScript engine, Debian's single-file Duktape (its folder is on this file's include
// path), built into the library as C++: the engine's own throws are C++ exceptions, so that
// unwinding runs the destructors of the natives' objects. The configuration is the packaged one
// with that single switch turned on.
#define DUK_COMPILING_DUKTAPE
#include <duk_config.h>
#undef DUK_COMPILING_DUKTAPE

#define DUK_USE_CPP_EXCEPTIONS
#include <exception>
#include <stdexcept>

#include <duktape.c>
