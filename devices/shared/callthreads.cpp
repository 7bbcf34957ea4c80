#include "devices/shared/callthreads.h"

#include <cstddef>
#include <system_error>
#include <thread>
#include <utility>

namespace KktPrintingShared {

CallThreads::CallThreads(int maxThreads, std::chrono::milliseconds expiry)
    : m_maxThreads(maxThreads < 1 ? 1 : maxThreads), m_expiry(expiry)
{
}

CallThreads::~CallThreads()
{
    std::unique_lock lock(m_lock);
    m_stopping = true;
    m_ready.notify_all();
    m_ended.wait(lock, [this] { return m_threads == 0; });
}

bool CallThreads::start(std::function<void()> call)
{
    std::unique_lock lock(m_lock);
    m_calls.push_back(std::move(call));
    // An idle thread takes it: the calls not taken yet are matched against
    // the idle threads, and a woken thread stops counting as idle only when
    // it takes its call.
    if (m_calls.size() <= std::size_t(m_idle)) {
        m_ready.notify_one();
        return true;
    }
    // Every thread busy at the maximum: the first that comes free takes it.
    if (m_threads >= m_maxThreads)
        return true;
    try {
        std::thread(&CallThreads::work, this).detach();
    } catch (const std::system_error&) {
        m_calls.pop_back();
        return false;
    }
    ++m_threads;
    return true;
}

void CallThreads::work()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        if (m_calls.empty()) {
            ++m_idle;
            const auto woken = [this] { return !m_calls.empty() || m_stopping; };
            // No deadline for a thread that never expires: the clock's time
            // plus the longest expiry would overflow.
            if (m_expiry == NeverExpires)
                m_ready.wait(lock, woken);
            else
                m_ready.wait_for(lock, m_expiry, woken);
            --m_idle;
            if (m_calls.empty()) {
                --m_threads;
                m_ended.notify_all();
                return;
            }
        }
        std::function<void()> call = std::move(m_calls.front());
        m_calls.pop_front();
        lock.unlock();
        call();
        call = nullptr; // what the call holds goes on this thread, without the lock
        lock.lock();
    }
}

} // namespace KktPrintingShared
