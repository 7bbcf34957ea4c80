/*
 * Keeps answers as lines in a preallocated file that is written in place. The constructor reads
 * the complete lines left there and then reserves the room; keep() appends at m_end and syncs, and
 * clear() writes zeros over the lines. The first zero byte marks the end of the text, so no length
 * is stored, and the writers must keep zeros out of the lines and leave one after them. One mutex
 * guards the offset, the descriptor and the hash.
 */
#include "services/kkt/answerkeep.h"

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

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes the whole buffer at the offset; 0, or the errno that stopped it.
int writeAllAt(int fd, const QByteArray& bytes, qint64 at)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // pwrite() may take fewer bytes than asked; the next round writes the rest, at an offset
        // moved on by `done`.
        const ssize_t written = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(at + done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += written;
    }
    return 0;
}

} // namespace

QString AnswerKeep::pathFor(const QString& storePath)
{
    if (storePath.isEmpty() || storePath == QLatin1String(":memory:") || storePath.startsWith(QLatin1String("file:")))
        return QString();
    return storePath + QStringLiteral("-kktanswers");
}

AnswerKeep::AnswerKeep(const QString& path, qint64 room) : m_path(path), m_room(room)
{
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.read(m_room);
        file.close();
        const qsizetype zero = bytes.indexOf('\0');
        const QByteArray used = zero < 0 ? bytes : bytes.left(zero);
        // Complete lines only; the next line goes after them.
        const qsizetype end = used.lastIndexOf('\n') + 1;
        // For "a\nb" the last newline is at 1, so the end is 2 and "b" is dropped; without a
        // newline lastIndexOf() gives -1 and the end is 0.
        m_end = end;
        for (const QByteArray& line : used.left(end).split('\n')) {
            const qsizetype space = line.indexOf(' ');
            const QByteArray uuid = line.left(space);
            // 36 characters is the length of a uuid without braces. A later line of the same entry
            // replaces the earlier one in the hash.
            if (space == 36 && !QUuid::fromString(QLatin1String(uuid)).isNull())
                m_kept.insert(QString::fromLatin1(uuid), line.mid(space + 1));
            else if (!line.isEmpty())
                VL_LOG_WARNING("[KKT] op=answers status=error msg=unreadable line skipped file=", m_path);
        }
    }
    QString error;
    // Not final: keep() and clear() try to open the file again.
    if (!open(&error))
        VL_LOG_WARNING("[KKT] op=answers status=error file=", m_path, " msg=", error);
}

AnswerKeep::~AnswerKeep()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Takes no lock itself: keep() and clear() already hold m_mutex, which is not recursive.
bool AnswerKeep::open(QString* error)
{
    if (m_fd >= 0)
        return true;
    const QByteArray name = QFile::encodeName(m_path);
    m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        *error = systemError(errno);
        return false;
    }
    // The room is the disk's now, while it still has some: writes inside it
    // need no more of it later.
    const int taken = ::posix_fallocate(m_fd, 0, off_t(m_room));
    // posix_fallocate() returns the error number instead of setting errno. The descriptor goes
    // back to -1 below so that the next call starts anew.
    if (taken != 0) {
        *error = systemError(taken);
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    return true;
}

bool AnswerKeep::keep(const QString& entryUuid, const QByteArray& form, QString* error)
{
    QMutexLocker lock(&m_mutex);
    if (m_path.isEmpty()) {
        *error = QStringLiteral("no file");
        return false;
    }
    if (!open(error))
        return false;
    QByteArray line = entryUuid.toLatin1() + ' ' + form;
    // A newline inside the form would split the line, and a zero byte would end the text early.
    line.replace('\n', ' ');
    line.replace('\0', ' ');
    line += '\n';
    // One zero must remain after the text: with a room of 100 and m_end at 60, a line of 39 bytes
    // fits and one of 40 is refused.
    if (m_end + line.size() >= m_room) {
        *error = QStringLiteral("no room left");
        return false;
    }
    if (const int failed = writeAllAt(m_fd, line, m_end); failed != 0 || ::fdatasync(m_fd) != 0) {
        *error = systemError(failed != 0 ? failed : errno);
        // The part that may have gone is overwritten by the next line.
        return false;
    }
    // Moved only after the sync, so a failed line does not count as kept.
    m_end += line.size();
    return true;
}

// Gives only what the constructor read; keep() does not add to this hash.
QHash<QString, QByteArray> AnswerKeep::kept() const
{
    QMutexLocker lock(&m_mutex);
    return m_kept;
}

bool AnswerKeep::holdsAnswers() const
{
    QMutexLocker lock(&m_mutex);
    // Also true when the constructor found complete lines of an earlier run.
    return m_end > 0;
}

bool AnswerKeep::clear()
{
    QMutexLocker lock(&m_mutex);
    if (m_end == 0)
        return true;
    QString error;
    if (!open(&error))
        return false;
    // The zeros go over the lines in the room already taken.
    if (const int failed = writeAllAt(m_fd, QByteArray(m_end, '\0'), 0); failed != 0 || ::fdatasync(m_fd) != 0) {
        VL_LOG_WARNING("[KKT] op=answers status=error file=", m_path, " msg=", systemError(failed != 0 ? failed : errno));
        return false;
    }
    // Reached only once the zeros are synced; after a failure the offset and the hash stay, so
    // clear() can be called again.
    m_end = 0;
    m_kept.clear();
    return true;
}

} // namespace Kkt
