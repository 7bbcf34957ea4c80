// The JavaScript engine, Debian's single-file Duktape (its folder is on this file's include
// path), built into the library as C++: the engine's own throws are C++ exceptions, so that
// unwinding runs the destructors of the natives' objects. The configuration is the packaged one
// with two switches turned on: C++ exceptions, and the monotonic clock under performance.now()
// (the packaged configuration leaves it on the wall clock), which the scripts' time-outs read.
// A third one, the execution time-out check, ends a script that runs past its time limit
// (scripting/script_limits.h). The bytecode executor alone consults it; the regular expression
// matcher, the JSON and CBOR coders and every call consult the native stack check instead, at
// each of their recursions, so the same limits are checked there too (the matcher backtracks by
// recursion: a pattern that backtracks without end would otherwise run to its step limit of
// 1e9 steps, many seconds past the script's time). `thr` is the thread of the check's caller.
#define DUK_USE_GET_MONOTONIC_TIME_CLOCK_GETTIME
#define DUK_COMPILING_DUKTAPE
#include <duk_config.h>
#undef DUK_COMPILING_DUKTAPE

#define DUK_USE_CPP_EXCEPTIONS
#define DUK_USE_INTERRUPT_COUNTER
#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) Rvk10::Scripts::scriptTimeIsUp(udata)
#define DUK_USE_NATIVE_STACK_CHECK() (Rvk10::Scripts::scriptTimeIsUpInRecursion(thr->heap->heap_udata) ? 1 : 0)
// The collector marks by recursion and, past its recursion limit, scans the whole heap once
// more for every so many levels: a chain of objects a million deep took it many seconds a
// collection at the packaged limit of 256. It recurses as deep as the thread's stack allows
// instead (`heap` is the heap being marked).
#undef DUK_USE_MARK_AND_SWEEP_RECLIMIT
#define DUK_USE_MARK_AND_SWEEP_RECLIMIT (Rvk10::Scripts::markingRecursionLimit(heap->ms_recursion_depth))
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

void Rvk10::Scripts::preventCollection(void *engineHeap, bool prevent)
{
    auto *heap = static_cast<duk_heap *>(engineHeap);
    if (prevent)
        ++heap->ms_prevent_count;
    else if (heap->ms_prevent_count > 0)
        --heap->ms_prevent_count;
}
