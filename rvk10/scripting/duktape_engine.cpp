// The JavaScript engine, Debian's single-file Duktape (its folder is on this file's include
// path), built into the library as C++: the engine's own throws are C++ exceptions, so that
// unwinding runs the destructors of the natives' objects. The configuration is the packaged one
// with two switches turned on: C++ exceptions, and the monotonic clock under performance.now()
// (the packaged configuration leaves it on the wall clock), which the scripts' time-outs read.
#define DUK_USE_GET_MONOTONIC_TIME_CLOCK_GETTIME
#define DUK_COMPILING_DUKTAPE
#include <duk_config.h>
#undef DUK_COMPILING_DUKTAPE

#define DUK_USE_CPP_EXCEPTIONS
#include <exception>
#include <stdexcept>

#include <duktape.c>
