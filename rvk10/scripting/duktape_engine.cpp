// The JavaScript engine, Debian's single-file Duktape (its folder is on this file's include
// path), built into the library as C++: the engine's own throws are C++ exceptions, so that
// unwinding runs the destructors of the natives' objects. The configuration is the packaged one
// with two switches turned on: C++ exceptions, and the monotonic clock under performance.now()
// (the packaged configuration leaves it on the wall clock), which the scripts' time-outs read.
// A third one, the execution time-out check, ends a script that runs past its time limit
// (scripting/script_limits.h).
#define DUK_USE_GET_MONOTONIC_TIME_CLOCK_GETTIME
#define DUK_COMPILING_DUKTAPE
#include <duk_config.h>
#undef DUK_COMPILING_DUKTAPE

#define DUK_USE_CPP_EXCEPTIONS
#define DUK_USE_INTERRUPT_COUNTER
#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) Rvk10::Scripts::scriptTimeIsUp(udata)
#include "scripting/script_limits.h"
#include <exception>
#include <stdexcept>

#include <duktape.c>

void Rvk10::Scripts::interruptSoon(void *engineHeap)
{
    auto *heap = static_cast<duk_heap *>(engineHeap);
    if (heap->curr_thread)
        heap->curr_thread->interrupt_counter = 0;
}

void *Rvk10::Scripts::engineHeapOf(void *context) { return reinterpret_cast<duk_hthread *>(context)->heap; }
