#include "instancelock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QList>
#include <QThread>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::InstanceLock(const QString& folder) : m_path(QDir(folder).filePath(QString::fromLatin1(FileName))) {}

InstanceLock::Result InstanceLock::take(const Patience& patience)
{
    const QDeadlineTimer deadline(patience.bound);
    bool told = false;
    for (;;) {
        const Result result = takeOnce();
        if (result != Result::HeldByOther)
            return result;
        const qint64 pid = holder();
        if (pid <= 0 || !isGoing(pid) || deadline.hasExpired())
            return result;
        if (!told && patience.waiting) {
            patience.waiting(pid);
            told = true;
        }
        // Before the event loop and anything else of the program: nothing
        // else waits on this thread meanwhile.
        QThread::msleep(20);
    }
}

bool InstanceLock::isGoing(qint64 pid)
{
    // Linux's own flag of a task in its exit (PF_EXITING).
    constexpr unsigned long Exiting = 0x4;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true; // gone
    const QByteArray line = stat.readAll();
    // "pid (name) state ppid pgrp session tty tpgid flags ...": the name may
    // hold spaces and brackets, the fields follow its last bracket.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
    if (fields.size() < 7)
        return true;
    if (fields[0] == "Z" || fields[0] == "X" || fields[0] == "x")
        return true;
    if (fields[6].toULong() & Exiting)
        return true;
    // A kill sent but not yet acted on.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    constexpr unsigned long long KillBit = 1ULL << (SIGKILL - 1);
    for (const QByteArray& row : status.readAll().split('\n')) {
        if (row.startsWith("ShdPnd:") || row.startsWith("SigPnd:")) {
            if (row.mid(7).trimmed().toULongLong(nullptr, 16) & KillBit)
                return true;
        }
    }
    return false;
}

InstanceLock::Result InstanceLock::takeOnce()
{
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return Result::Unavailable;
    m_lock = std::make_unique<QLockFile>(m_path);
    // Never stale by age: a terminal runs for weeks. A lock whose process is
    // gone is found stale by its process id and removed by tryLock.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return Result::Taken;
    if (m_lock->error() != QLockFile::LockFailedError)
        return Result::Unavailable;
    // Left-overs that tryLock keeps for ever, so that the terminal would never
    // start again on these data: a lock without a readable holder (a kill or
    // a power cut between the file's making and its writing leaves it empty),
    // and one naming this very process (after a restart of the machine, the
    // new terminal may get the process id that the old one had). Neither is
    // held while no process holds the file's own lock, which its holder keeps
    // open and locked for as long as it runs; the removal takes that lock
    // first, so a holder that does run keeps its file.
    if (removeLeftOver(m_path) && m_lock->tryLock(0))
        return Result::Taken;
    return m_lock->error() == QLockFile::LockFailedError ? Result::HeldByOther : Result::Unavailable;
}

bool InstanceLock::removeLeftOver(const QString& lockPath)
{
    QLockFile lock(lockPath);
    qint64 pid = 0;
    if (lock.getLockInfo(&pid, nullptr, nullptr) && pid != QCoreApplication::applicationPid())
        return false;
    const QByteArray path = QFile::encodeName(lockPath);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool unheld = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd); // also lets go of the lock just taken
    return unheld && lock.removeStaleLockFile();
}

qint64 InstanceLock::holder() const
{
    qint64 pid = 0;
    if (m_lock && m_lock->getLockInfo(&pid, nullptr, nullptr))
        return pid;
    return 0;
}
