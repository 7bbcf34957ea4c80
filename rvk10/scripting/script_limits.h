#pragma once

#include <cstddef>

#include "fiscal_printer/script_context.h"

namespace Rvk10::Scripts {

// What one engine heap may spend on a script: the processor time of the thread running it, and
// the bytes its heap holds. Time spent waiting (for the register's answer, a pause, a file) is
// not the script's own and does not count. A script past either limit is ended by the engine:
// the time check keeps failing until the script has unwound out of the engine, and an
// allocation past the limit is refused like one the system cannot give.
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

    // One operation of the engine runs between begin() and end(); the time counts from the
    // outermost begin(), and both flags are cleared by it.
    void begin();
    void end();
    bool timedOut() const { return m_timedOut; }
    bool heapExhausted() const { return m_heapExhausted; }
    std::size_t heapUsed() const { return m_used; }

    // The engine's execution time-out check: true once the time is up or the heap has refused
    // an allocation, until end(). A script that catches the refusal and asks again would
    // otherwise make the engine collect the whole heap several times for every request,
    // for as long as the time limit allows.
    bool timeIsUp();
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

    int m_timeMs = DEFAULT_TIME_MS;
    int m_heapMiB = DEFAULT_HEAP_MIB;
    int m_depth = 0;
    double m_start = 0;
    bool m_timedOut = false;
    bool m_heapExhausted = false;
    std::size_t m_used = 0;
    void *m_engineHeap = nullptr;
};

// The time-out check the engine is built with: the limits of the RvkHost given as the heap's
// user data.
bool scriptTimeIsUp(void *heapUserData);
// Makes the engine's running script reach its time-out check at its next instruction
// (scripting/duktape_engine.cpp, where the engine's own structures are known).
void interruptSoon(void *engineHeap);
// The engine heap of a context, as watch() takes it.
void *engineHeapOf(void *context);

}
