#pragma once

#include <memory>
#include <mutex>

namespace Rvk10::Utils::Threading {

// A recursive mutex: a thread that holds it may take it again.
class Mutex {
public:
    static Mutex *create();

    bool lock();
    bool unlock();
    bool tryLock();

private:
    Mutex() = default;
    std::recursive_mutex m_mutex;
};

// Holds a Mutex for the length of a scope.
class ScopedMutex {
public:
    explicit ScopedMutex(const std::unique_ptr<Mutex> &mutex) : m_mutex(mutex.get()) { m_mutex->lock(); }
    explicit ScopedMutex(Mutex *mutex) : m_mutex(mutex) { m_mutex->lock(); }
    ~ScopedMutex() { m_mutex->unlock(); }
    ScopedMutex(const ScopedMutex &) = delete;
    ScopedMutex &operator=(const ScopedMutex &) = delete;

private:
    Mutex *m_mutex;
};

}
