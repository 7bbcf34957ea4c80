/*
 * Wraps a recursive mutex, so each successful lock or tryLock needs its own unlock.
 */
#include "utils/mutex.h"

namespace Rvk10::Utils::Threading {

Mutex *Mutex::create()
{
    return new Mutex();
}

bool Mutex::lock()
{
    m_mutex.lock();
    return true;
}

bool Mutex::unlock()
{
    m_mutex.unlock();
    return true;
}

bool Mutex::tryLock()
{
    return m_mutex.try_lock();
}

}
