#pragma once

#include <QLockFile>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// The one program that may run on a data folder. Two terminals on one store
// would both run its queue of fiscal tasks (a sale left queued at the second
// one's start would go to the register from both), both sync it with the
// cloud and the venue, and both hold the registers and printers. The lock is a
// file in the data folder that names the holding process; a lock left by a
// process that is gone (killed, crashed, a power cut) is taken over, also when
// it was left empty or names the process that finds it.
//
// A holder that is going (killed or ending, but not yet gone: it still holds
// the file's lock while its threads and memory are let go, or a process it
// left behind still has the file open) is waited for, up to a bound: a
// kiosk's restarter starts the terminal again the moment the old one is
// killed. Only a holder that runs on keeps the folder.
class InstanceLock
{
public:
    // The lock of `folder` (made if missing), not yet taken.
    explicit InstanceLock(const QString& folder);

    enum class Result
    {
        Taken,      // this program holds the folder now
        HeldByOther, // another running program holds it
        Unavailable, // the lock file cannot be made (the folder cannot be written)
    };
    struct Patience
    {
        // The longest wait for a holder that is going.
        std::chrono::milliseconds bound{10000};
        // Told once, with the holder's process id, when the wait begins.
        std::function<void(qint64 holder)> waiting;
    };
    Result take(const Patience& patience);
    Result take() { return take(Patience{}); }

    // Whether the process `pid` is ending or has ended: gone, a zombie, in
    // its exit, or with a kill pending.
    static bool isGoing(qint64 pid);

    // The process id of the program that holds the lock (when `take` said
    // HeldByOther), 0 when it cannot be read.
    qint64 holder() const;
    QString path() const { return m_path; }

    static constexpr const char* FileName = "vl4App.lock";

    // Removes the lock file (of a QLockFile) at `lockPath` when no process
    // holds it and it names no holder or names this process: left-overs that
    // QLockFile keeps for ever (or, with its default stale time, waits 30 s
    // for). True when it was removed.
    static bool removeLeftOver(const QString& lockPath);

private:
    Result takeOnce();

    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};
