#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "fiscal_printer/script_context.h"
#include "utils/close_count.h"

namespace Rvk10::Scripts {

// What one engine heap may spend on a script: the processor time of the thread running it, and
// the bytes its heap holds. Time spent waiting (for the register's answer, a pause, a file) is
// not the script's own and does not count there; the time by the clock, waits included, has a
// limit of its own, and a close of the handle ends the script too. A script past any limit is
// ended by the engine: the time check keeps failing until the script has unwound out of the
// engine, and an allocation past the limit is refused like one the system cannot give.
class ScriptLimits {
public:
    static constexpr int DEFAULT_TIME_MS = Context::DEFAULT_TIME_LIMIT_MS;
    static constexpr int DEFAULT_HEAP_MIB = Context::DEFAULT_HEAP_LIMIT_MIB;
    // Below this the engine could not even set up its built-in objects and scripts.
    static constexpr int SMALLEST_HEAP_MIB = 8;

    // A zero or negative time means the default, a heap below the smallest the smallest.
    void configure(int timeMs, int heapMiB);
    int timeMs() const { return m_timeMs; }
    int heapMiB() const { return m_heapMiB; }
    // The time by the clock (zero or negative: the default) and the handle's close count (none:
    // no close ends the script).
    void configureRealTime(int realTimeMs, Utils::Threading::CloseCount *closes);
    int realTimeMs() const { return m_realTimeMs; }

    // One operation of the engine runs between begin() and end(); the time counts from the
    // outermost begin(), and both flags are cleared by it.
    void begin();
    void end();
    bool timedOut() const { return m_timedOut; }
    bool realTimedOut() const { return m_realTimedOut; }
    bool closed() const { return m_closed; }
    bool heapExhausted() const { return m_heapExhausted; }
    std::size_t heapUsed() const { return m_used; }

    // The engine's execution time-out check: true once the time is up or the heap has refused
    // an allocation, until end(). A script that catches the refusal and asks again would
    // otherwise make the engine collect the whole heap several times for every request,
    // for as long as the time limit allows.
    bool timeIsUp();
    // The same check from the engine's recursions (the native stack check): false outside an
    // operation, and the clocks are read only every so many calls, as these come often.
    bool timeIsUpInRecursion();
    // A pause of a script: waits `ms` milliseconds, but ends at once when the handle is closed or
    // the time by the clock is up; false then (the script is made to reach its time-out check
    // at its next instruction).
    bool pause(double ms);
    // The heap whose executor a refused allocation interrupts at once (not after its usual
    // count of instructions), so that the script ends at its next instruction.
    void watch(void *engineHeap) { m_engineHeap = engineHeap; }

    // The engine's memory functions; the heap's user data is the RvkHost holding the limits.
    static void *allocate(void *heapUserData, std::size_t size);
    static void *reallocate(void *heapUserData, void *block, std::size_t size);
    static void release(void *heapUserData, void *block);

private:
    static double threadSeconds();
    bool admits(std::size_t more);
    // Whether a close came or the time by the clock is up (the flags set once seen).
    bool realTimeIsUp();

    int m_timeMs = DEFAULT_TIME_MS;
    int m_heapMiB = DEFAULT_HEAP_MIB;
    int m_depth = 0;
    double m_start = 0;
    int m_realTimeMs = Context::DEFAULT_REAL_TIME_LIMIT_MS;
    Utils::Threading::CloseCount *m_closes = nullptr;
    std::uint64_t m_closesSeen = 0;
    std::chrono::steady_clock::time_point m_realStart;
    unsigned m_recursionChecks = 0;
    // A second refusal within one operation stops the collections that each refusal makes
    // (ten of the whole heap): they can no longer help, and they take the script's time.
    bool m_collectionPrevented = false;
    bool m_realTimedOut = false;
    bool m_closed = false;
    bool m_timedOut = false;
    bool m_heapExhausted = false;
    std::size_t m_used = 0;
    void *m_engineHeap = nullptr;
};

// The time-out check the engine is built with: the limits of the RvkHost given as the heap's
// user data.
bool scriptTimeIsUp(void *heapUserData);
// The check of the engine's recursions (timeIsUpInRecursion of the same limits).
bool scriptTimeIsUpInRecursion(void *heapUserData);
// Makes the engine's running script reach its time-out check at its next instruction
// (scripting/duktape_engine.cpp, where the engine's own structures are known).
void interruptSoon(void *engineHeap);
// The engine heap of a context, as watch() takes it.
void *engineHeapOf(void *context);
// Keeps the engine's collector from running (prevent), or lets it run again.
void preventCollection(void *engineHeap, bool prevent);
// The collector's marking recursion limit at a depth: the packaged 256 levels, and deeper while
// the calling thread's stack keeps a quarter of itself (at least 256 KiB) free.
unsigned markingRecursionLimit(unsigned depth);

}
