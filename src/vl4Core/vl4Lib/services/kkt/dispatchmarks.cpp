#include "services/kkt/dispatchmarks.h"

#include "utils/logmessage.h"

#include <QFile>
#include <QMutexLocker>
#include <QUuid>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace Kkt {

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Writes the whole buffer; false (errno set) when the file would not take it.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += written;
    }
    return true;
}

QByteArray linesOf(const QStringList& marks, qsizetype from = 0)
{
    QByteArray bytes;
    bytes.reserve((marks.size() - from) * 37);
    for (qsizetype at = from; at < marks.size(); ++at) {
        bytes += marks.at(at).toLatin1();
        bytes += '\n';
    }
    return bytes;
}

bool isEntryUuid(const QByteArray& line)
{
    return line.size() == 36 && !QUuid::fromString(QLatin1String(line)).isNull();
}

} // namespace

QString DispatchMarks::pathFor(const QString& storePath)
{
    if (storePath.isEmpty() || storePath == QLatin1String(":memory:") || storePath.startsWith(QLatin1String("file:")))
        return QString();
    return storePath + QStringLiteral("-kktmarks");
}

DispatchMarks::DispatchMarks(const QString& path) : m_path(path)
{
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return; // none yet
    const QByteArray bytes = file.readAll();
    // Complete lines only: a line cut short was never a mark.
    const qsizetype end = bytes.lastIndexOf('\n') + 1;
    for (const QByteArray& line : bytes.left(end).split('\n')) {
        if (isEntryUuid(line))
            m_marks << QString::fromLatin1(line);
        else if (!line.isEmpty())
            VL_LOG_WARNING("[KKT] op=marks status=error msg=unreadable line skipped file=", m_path);
    }
    m_keptAtCompaction = m_marks.size();
}

DispatchMarks::~DispatchMarks()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool DispatchMarks::open(QString* error)
{
    if (m_fd >= 0)
        return true;
    const QByteArray name = QFile::encodeName(m_path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = systemError();
        return false;
    }
    // A line cut short at the end (a power loss while it was written) would
    // swallow the next mark: the file goes back to its last whole line.
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, size - 1) == 1 && last != '\n') {
            QFile file(m_path);
            const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            if (::ftruncate(fd, off_t(bytes.lastIndexOf('\n') + 1)) != 0) {
                *error = systemError();
                ::close(fd);
                return false;
            }
        }
    }
    m_fd = fd;
    return true;
}

bool DispatchMarks::mark(const QString& entryUuid, QString* error)
{
    QMutexLocker lock(&m_mutex);
    if (!m_path.isEmpty()) {
        QString reason;
        if (!open(&reason) || !writeAll(m_fd, entryUuid.toLatin1() + '\n')) {
            if (reason.isEmpty())
                reason = systemError();
            *error = reason;
            VL_LOG_WARNING("[KKT] op=mark status=error file=", m_path, " msg=", reason);
            return false;
        }
    }
    m_marks << entryUuid;
    return true;
}

QSet<QString> DispatchMarks::marked() const
{
    QMutexLocker lock(&m_mutex);
    return QSet<QString>(m_marks.cbegin(), m_marks.cend());
}

bool DispatchMarks::wantsCompaction() const
{
    QMutexLocker lock(&m_mutex);
    return !m_compacting && m_marks.size() - m_keptAtCompaction >= CompactionMarks;
}

bool DispatchMarks::compact(const std::function<QSet<QString>()>& unmarkedRows)
{
    qsizetype seen = 0;
    {
        QMutexLocker lock(&m_mutex);
        if (m_compacting)
            return true;
        m_compacting = true;
        seen = m_marks.size();
    }
    const auto finish = [this](bool done) {
        QMutexLocker lock(&m_mutex);
        m_compacting = false;
        return done;
    };
    // The marks written before the rows were read are needed while their
    // row is there without the mark; those written later are all kept.
    QSet<QString> unmarked;
    try {
        unmarked = unmarkedRows();
    } catch (...) {
        VL_LOG_WARNING("[KKT] op=marks-compact status=error msg=the queue could not be read");
        return finish(false);
    }
    QStringList kept;
    {
        QMutexLocker lock(&m_mutex);
        for (qsizetype at = 0; at < seen; ++at) {
            if (unmarked.contains(m_marks.at(at)))
                kept << m_marks.at(at);
        }
    }
    if (m_path.isEmpty()) {
        QMutexLocker lock(&m_mutex);
        kept += m_marks.mid(seen);
        m_marks = kept;
        m_keptAtCompaction = m_marks.size();
        m_compacting = false;
        return true;
    }

    const QString next = m_path + QStringLiteral(".new");
    const QByteArray nextName = QFile::encodeName(next);
    const int fd = ::open(nextName.constData(), O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    const auto failed = [&](int openFd) {
        VL_LOG_WARNING("[KKT] op=marks-compact status=error file=", next, " msg=", systemError());
        if (openFd >= 0)
            ::close(openFd);
        ::unlink(nextName.constData());
        return finish(false);
    };
    if (fd < 0)
        return failed(-1);
    // The kept marks reach the disk before the new file replaces the old one.
    if (!writeAll(fd, linesOf(kept)) || ::fdatasync(fd) != 0)
        return failed(fd);

    QMutexLocker lock(&m_mutex);
    const QStringList later = m_marks.mid(seen);
    if (!writeAll(fd, linesOf(later)) || ::rename(nextName.constData(), QFile::encodeName(m_path).constData()) != 0) {
        lock.unlock();
        return failed(fd);
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    m_marks = kept + later;
    m_keptAtCompaction = m_marks.size();
    m_compacting = false;
    return true;
}

} // namespace Kkt
