#pragma once

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <pthread.h>

// While a ThreadRefusal lives, this program's pthread_create (the one that
// Qt's threads and the standard library's reach) refuses with EAGAIN, as at
// the process's thread limit. This header defines the program's
// pthread_create: one source of a test program includes it.
class ThreadRefusal
{
public:
    ThreadRefusal() { refusing().store(true); }
    ~ThreadRefusal() { refusing().store(false); }
    ThreadRefusal(const ThreadRefusal&) = delete;
    ThreadRefusal& operator=(const ThreadRefusal&) = delete;

    // Threads refused so far in this program.
    static int refused() { return refusedCount().load(); }

    static std::atomic<bool>& refusing()
    {
        static std::atomic<bool> flag{false};
        return flag;
    }
    static std::atomic<int>& refusedCount()
    {
        static std::atomic<int> count{0};
        return count;
    }
};

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*), void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (ThreadRefusal::refusing().load()) {
        ++ThreadRefusal::refusedCount();
        return EAGAIN;
    }
    return next(thread, attributes, body, argument);
}
