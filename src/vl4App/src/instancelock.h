#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// The one program that may run on a data folder. Two terminals on one store
// would both run its queue of fiscal tasks (a sale left queued at the second
// one's start would go to the register from both), both sync it with the
// cloud and the venue, and both hold the registers and printers. The lock is a
// file in the data folder that names the holding process; a lock left by a
// process that is gone (killed, crashed, a power cut) is taken over, also when
// it was left empty or names the process that finds it.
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
    Result take();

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
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};
