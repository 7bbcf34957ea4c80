#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Rvk10::Utils::Threading {

// The close() calls of an object that another thread may close at any moment of a call on the
// owner's thread (an open, a request), where the close must win: the call reads the count when
// it begins and asks closedSince() before it connects, reconnects or hands a connection on,
// and close() counts itself before it closes anything. A pause of the call ends at once at a
// close. The count has a lock of its own, always taken last: its holder calls nothing else.
class CloseCount {
public:
    // The count now, for a call that begins.
    std::uint64_t now() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_closes;
    }
    // Whether a close came since the count was `seen`.
    bool closedSince(std::uint64_t seen) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_closes != seen;
    }
    // One close (it ends a pause under way).
    void add()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_closes;
        }
        m_wake.notify_all();
    }
    // Waits `pause`; true, at once, when a close came since the count was `seen`, before the
    // pause or during it.
    bool pauseUnlessClosedSince(std::uint64_t seen, std::chrono::milliseconds pause)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_wake.wait_for(lock, pause, [&] { return m_closes != seen; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::uint64_t m_closes = 0;
};

}
