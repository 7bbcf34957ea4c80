#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace Rvk10::Utils::Threading {

class Routine;

// A named platform thread that runs a routine in passes. It inherits the handle identifier
// that its creating thread was linked to, so its log lines go where the creator's went.
class Thread {
public:
    static Thread *create(Routine *routine, const std::string &name);
    ~Thread();

    // Runs the routine every periodMs milliseconds, count passes (a negative count never
    // ends; period 0 with count 1 runs it once at once).
    void start(int periodMs, int count);
    void stop();
    void cancel();
    bool isStopped() const;
    const std::string &name() const { return m_name; }

private:
    Thread(Routine *routine, const std::string &name);
    void body(int periodMs, int count);

    Routine *m_routine;
    std::string m_name;
    std::wstring m_linkedId;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopRequested = false;
    bool m_stopped = true;
};

}
