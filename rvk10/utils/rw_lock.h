#pragma once

#include <memory>
#include <pthread.h>

namespace Rvk10::Utils::Threading {

// A read-write lock: many readers or one writer. Each operation returns true when the
// platform call failed.
class RWLock {
public:
    virtual ~RWLock() = default;
    virtual bool r_lock() = 0;
    virtual bool r_unlock() = 0;
    virtual bool lock() = 0;
    virtual bool unlock() = 0;

    static RWLock *create();
};

// The POSIX read-write lock.
class PosixRWLock : public RWLock {
public:
    PosixRWLock();
    ~PosixRWLock() override;
    bool r_lock() override;
    bool r_unlock() override;
    bool lock() override;
    bool unlock() override;

private:
    pthread_rwlock_t m_lock;
};

// Hold a lock for reading or for writing for the length of a scope.
class ScopedRLock {
public:
    explicit ScopedRLock(RWLock *lock) : m_lock(lock) { m_lock->r_lock(); }
    explicit ScopedRLock(const std::unique_ptr<RWLock> &lock) : ScopedRLock(lock.get()) {}
    ~ScopedRLock() { m_lock->r_unlock(); }
    ScopedRLock(const ScopedRLock &) = delete;
    ScopedRLock &operator=(const ScopedRLock &) = delete;

private:
    RWLock *m_lock;
};

class ScopedWLock {
public:
    explicit ScopedWLock(RWLock *lock) : m_lock(lock) { m_lock->lock(); }
    explicit ScopedWLock(const std::unique_ptr<RWLock> &lock) : ScopedWLock(lock.get()) {}
    ~ScopedWLock() { m_lock->unlock(); }
    ScopedWLock(const ScopedWLock &) = delete;
    ScopedWLock &operator=(const ScopedWLock &) = delete;

private:
    RWLock *m_lock;
};

}
