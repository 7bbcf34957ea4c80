#include "scripting/script_limits.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <new>
#include <pthread.h>
#include <thread>

#include "scripting/rvk_object.h"

namespace Rvk10::Scripts {

namespace {

// Each block carries its size in front, aligned for anything the engine stores in it.
constexpr std::size_t HEADER = alignof(std::max_align_t) > sizeof(std::size_t) ? alignof(std::max_align_t)
                                                                                 : sizeof(std::size_t);

std::size_t &sizeOf(void *header) { return *static_cast<std::size_t *>(header); }

void *headerOf(void *block) { return static_cast<char *>(block) - HEADER; }

void *blockOf(void *header) { return static_cast<char *>(header) + HEADER; }

ScriptLimits &limitsOf(void *heapUserData) { return *static_cast<RvkHost *>(heapUserData)->limits; }

}

void ScriptLimits::configure(int timeMs, int heapMiB)
{
    m_timeMs = timeMs > 0 ? timeMs : DEFAULT_TIME_MS;
    m_heapMiB = heapMiB <= 0 ? DEFAULT_HEAP_MIB : heapMiB < SMALLEST_HEAP_MIB ? SMALLEST_HEAP_MIB : heapMiB;
}

void ScriptLimits::configureRealTime(int realTimeMs, Utils::Threading::CloseCount *closes)
{
    m_realTimeMs = realTimeMs > 0 ? realTimeMs : Context::DEFAULT_REAL_TIME_LIMIT_MS;
    m_closes = closes;
}

double ScriptLimits::threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void ScriptLimits::begin()
{
    if (m_depth++ > 0)
        return;
    m_start = threadSeconds();
    m_realStart = std::chrono::steady_clock::now();
    m_closesSeen = m_closes ? m_closes->now() : 0;
    m_timedOut = false;
    m_realTimedOut = false;
    m_closed = false;
    m_heapExhausted = false;
}

void ScriptLimits::end()
{
    if (m_depth > 0)
        --m_depth;
    if (m_depth == 0 && m_collectionPrevented && m_engineHeap) {
        preventCollection(m_engineHeap, false);
        m_collectionPrevented = false;
    }
}

bool ScriptLimits::realTimeIsUp()
{
    if (m_closed || m_realTimedOut)
        return true;
    m_closed = m_closes && m_closes->closedSince(m_closesSeen);
    m_realTimedOut = !m_closed && std::chrono::steady_clock::now() - m_realStart >= std::chrono::milliseconds(m_realTimeMs);
    return m_closed || m_realTimedOut;
}

bool ScriptLimits::timeIsUp()
{
    if (m_timedOut || m_realTimedOut || m_closed)
        return true;
    if (m_depth == 0)
        return false;
    if (m_heapExhausted || realTimeIsUp())
        return true;
    m_timedOut = (threadSeconds() - m_start) * 1000.0 >= static_cast<double>(m_timeMs);
    return m_timedOut;
}

bool ScriptLimits::timeIsUpInRecursion()
{
    if (m_depth == 0)
        return false;
    if (m_timedOut || m_realTimedOut || m_closed || m_heapExhausted)
        return true;
    // About every thousandth recursion reads the clocks: far within a millisecond.
    if ((++m_recursionChecks & 1023u) != 0)
        return false;
    if (!timeIsUp())
        return false;
    // The executor, should the script catch what the recursion throws, ends it at once.
    if (m_engineHeap)
        interruptSoon(m_engineHeap);
    return true;
}

bool ScriptLimits::pause(double ms)
{
    using namespace std::chrono;
    // Slices of at most this long, so that the clock's limit is seen even without a close count.
    constexpr milliseconds slice(100);
    const steady_clock::time_point until = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double, std::milli>(ms));
    for (;;) {
        if (m_depth > 0 && realTimeIsUp()) {
            if (m_engineHeap)
                interruptSoon(m_engineHeap);
            return false;
        }
        const steady_clock::time_point now = steady_clock::now();
        if (now >= until)
            return true;
        steady_clock::duration wait = std::min<steady_clock::duration>(until - now, slice);
        if (m_depth > 0)
            wait = std::min<steady_clock::duration>(wait, m_realStart + milliseconds(m_realTimeMs) - now);
        const milliseconds step = std::max(duration_cast<milliseconds>(wait), milliseconds(1));
        if (m_closes && m_depth > 0)
            m_closes->pauseUnlessClosedSince(m_closesSeen, step);
        else
            std::this_thread::sleep_for(step);
    }
}

bool ScriptLimits::admits(std::size_t more)
{
    const std::size_t limit = static_cast<std::size_t>(m_heapMiB) * 1024u * 1024u;
    if (more <= limit && m_used <= limit - more)
        return true;
    if (m_heapExhausted && m_depth > 0 && m_engineHeap && !m_collectionPrevented) {
        preventCollection(m_engineHeap, true);
        m_collectionPrevented = true;
    }
    m_heapExhausted = true;
    if (m_depth > 0 && m_engineHeap)
        interruptSoon(m_engineHeap);
    return false;
}

void *ScriptLimits::allocate(void *data, std::size_t size)
{
    ScriptLimits *limits = &limitsOf(data);
    if (size == 0 || size > static_cast<std::size_t>(-1) - HEADER || !limits->admits(size))
        return nullptr;
    void *header = std::malloc(size + HEADER);
    if (!header)
        return nullptr;
    sizeOf(header) = size;
    limits->m_used += size;
    return blockOf(header);
}

void *ScriptLimits::reallocate(void *data, void *block, std::size_t size)
{
    ScriptLimits *limits = &limitsOf(data);
    if (!block)
        return allocate(data, size);
    if (size == 0) {
        release(data, block);
        return nullptr;
    }
    void *header = headerOf(block);
    const std::size_t old = sizeOf(header);
    if (size > static_cast<std::size_t>(-1) - HEADER || (size > old && !limits->admits(size - old)))
        return nullptr;
    void *moved = std::realloc(header, size + HEADER);
    if (!moved)
        return nullptr;
    sizeOf(moved) = size;
    limits->m_used = limits->m_used - old + size;
    return blockOf(moved);
}

void ScriptLimits::release(void *data, void *block)
{
    if (!block)
        return;
    ScriptLimits *limits = &limitsOf(data);
    void *header = headerOf(block);
    limits->m_used -= sizeOf(header);
    std::free(header);
}

unsigned markingRecursionLimit(unsigned depth)
{
    constexpr unsigned PACKAGED = 256;
    if (depth < PACKAGED)
        return PACKAGED;
    // The lowest address of the thread's stack and the headroom kept, read once per thread.
    thread_local const char *low = nullptr;
    thread_local std::size_t keep = 0;
    thread_local bool known = false;
    if (!known) {
        known = true;
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            void *address = nullptr;
            std::size_t size = 0;
            if (pthread_attr_getstack(&attributes, &address, &size) == 0 && address && size > 0) {
                low = static_cast<const char *>(address);
                keep = std::max<std::size_t>(256 * 1024, size / 4);
            }
            pthread_attr_destroy(&attributes);
        }
    }
    const char *here = static_cast<const char *>(__builtin_frame_address(0));
    if (!low || here < low || static_cast<std::size_t>(here - low) <= keep)
        return depth;
    return depth + 1;
}

bool scriptTimeIsUp(void *heapUserData)
{
    auto *host = static_cast<RvkHost *>(heapUserData);
    return host && host->limits && host->limits->timeIsUp();
}

bool scriptTimeIsUpInRecursion(void *heapUserData)
{
    auto *host = static_cast<RvkHost *>(heapUserData);
    return host && host->limits && host->limits->timeIsUpInRecursion();
}

}
