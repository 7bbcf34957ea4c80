#include "utils/rw_lock.h"

namespace Rvk10::Utils::Threading {

RWLock *RWLock::create()
{
    return new PosixRWLock();
}

PosixRWLock::PosixRWLock()
{
    pthread_rwlock_init(&m_lock, nullptr);
}

PosixRWLock::~PosixRWLock()
{
    pthread_rwlock_destroy(&m_lock);
}

bool PosixRWLock::r_lock()
{
    return pthread_rwlock_rdlock(&m_lock) != 0;
}

bool PosixRWLock::r_unlock()
{
    return pthread_rwlock_unlock(&m_lock) != 0;
}

bool PosixRWLock::lock()
{
    return pthread_rwlock_wrlock(&m_lock) != 0;
}

bool PosixRWLock::unlock()
{
    return pthread_rwlock_unlock(&m_lock) != 0;
}

}
