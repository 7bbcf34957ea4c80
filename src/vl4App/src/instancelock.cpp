#include "instancelock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::InstanceLock(const QString& folder) : m_path(QDir(folder).filePath(QString::fromLatin1(FileName))) {}

InstanceLock::Result InstanceLock::take()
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
