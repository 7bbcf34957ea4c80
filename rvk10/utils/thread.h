#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace Rvk10::Utils::Threading {

class Routine;

// A named platform thread that runs a routine in passes with a pause after each pass. It
// inherits the handle identifier that its creating thread was linked to, so its log lines go
// where the creator's went. What the routine throws is logged and the passes go on; the
// routine ends the thread with requestStop() or the owner with stop() or cancel().
// start(), stop() and cancel() may come from several threads at once (a link restarting the
// thread while a close stops it): they take their turns, and one body at most runs. The
// routine itself may call stop() (it ends after the pass, and is joined by the next start or
// stop from another thread, or by the destructor); it cannot start its own thread again.
class Thread {
public:
    static const std::string TAG;

    static Thread *create(Routine *routine, const std::string &name);
    // Joins a thread still running (the owner normally stops it first).
    ~Thread();

    // Runs the routine `runs` times (negative: until stopped), pausing pauseMs after each
    // run; a stop request ends the pause at once. A run still going is stopped first. Returns
    // the system error code (0: started; EDEADLK when called from the thread's own routine).
    int start(int pauseMs, int runs);
    void requestStop();
    // Requests the stop and waits for the thread to end; does nothing when it never started.
    // From the thread's own routine it only requests the stop.
    void stop();
    // Asks the routine to return early, then stops.
    void cancel();
    bool isStopped() const { return m_stopped; }
    bool isStopRequested() const { return m_stopRequested; }
    // No runs are left (a run-once thread after its run).
    bool isEnded() const { return m_runsLeft < 1; }
    const std::string &name() const { return m_name; }

private:
    Thread(Routine *routine, const std::string &name);
    void body();
    bool isOwnThread() const;
    // Stops and joins the run under way; the caller holds m_controlMutex.
    void stopLocked();
    void registerThread();
    void unregisterThread();

    Routine *m_routine;
    std::string m_name;
    std::wstring m_ownerLogId;
    std::atomic<int> m_runsLeft{-1};
    std::atomic<int> m_pauseMs{0};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_stopped{true};
    std::thread m_thread;
    // Held by start(), stop() and cancel() from other threads for the whole change, joins
    // included; the body never takes it, so a join under it cannot wait for its holder.
    std::mutex m_controlMutex;
    std::mutex m_pauseMutex;
    std::condition_variable m_wake;
};

}
