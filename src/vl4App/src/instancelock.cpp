#include "instancelock.h"

#include <QDir>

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
    return m_lock->error() == QLockFile::LockFailedError ? Result::HeldByOther : Result::Unavailable;
}

qint64 InstanceLock::holder() const
{
    qint64 pid = 0;
    if (m_lock && m_lock->getLockInfo(&pid, nullptr, nullptr))
        return pid;
    return 0;
}
