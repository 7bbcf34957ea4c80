#include "scripting/script_limits.h"

#include <cstdlib>
#include <ctime>
#include <new>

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
    m_timedOut = false;
    m_heapExhausted = false;
}

void ScriptLimits::end()
{
    if (m_depth > 0)
        --m_depth;
}

bool ScriptLimits::timeIsUp()
{
    if (m_timedOut)
        return true;
    if (m_depth == 0)
        return false;
    if (m_heapExhausted)
        return true;
    m_timedOut = (threadSeconds() - m_start) * 1000.0 >= static_cast<double>(m_timeMs);
    return m_timedOut;
}

bool ScriptLimits::admits(std::size_t more)
{
    const std::size_t limit = static_cast<std::size_t>(m_heapMiB) * 1024u * 1024u;
    if (more <= limit && m_used <= limit - more)
        return true;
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

bool scriptTimeIsUp(void *heapUserData)
{
    auto *host = static_cast<RvkHost *>(heapUserData);
    return host && host->limits && host->limits->timeIsUp();
}

}
