#include "services/kkt/dispatchmarks.h"

#include "utils/logmessage.h"

#include <QFile>
#include <QMutexLocker>
#include <QUuid>

#include <algorithm>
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

// One mark's line: the entry, and the counter before the send when known.
QByteArray lineOf(const QString& mark, qint64 before)
{
    QByteArray line = mark.toLatin1();
    if (before >= 0)
        line += ' ' + QByteArray::number(before);
    line += '\n';
    return line;
}

QByteArray linesOf(const QStringList& marks, const QHash<QString, qint64>& before)
{
    QByteArray bytes;
    bytes.reserve(marks.size() * 37);
    for (const QString& mark : marks)
        bytes += lineOf(mark, before.value(mark, -1));
    return bytes;
}

bool isEntryUuid(const QByteArray& line)
{
    return line.size() == 36 && !QUuid::fromString(QLatin1String(line)).isNull();
}

// A mark's line: "<uuid>" or "<uuid> <counter>"; false for any other line.
bool readMark(const QByteArray& line, QString* uuid, qint64* before)
{
    const QByteArray entry = line.left(36);
    if (!isEntryUuid(entry))
        return false;
    *before = -1;
    if (line.size() > 36) {
        bool numberOk = false;
        const qint64 number = line.mid(37).toLongLong(&numberOk);
        if (line.at(36) != ' ' || !numberOk || number < 0)
            return false;
        *before = number;
    }
    *uuid = QString::fromLatin1(entry);
    return true;
}

const QByteArray BootPrefix = QByteArrayLiteral("boot ");
const QByteArray ClosedLine = QByteArrayLiteral("closed");

QMutex bootIdMutex;
QByteArray bootIdInUse;

QByteArray systemBootId()
{
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().trimmed();
}

} // namespace

QByteArray DispatchMarks::bootId()
{
    {
        QMutexLocker lock(&bootIdMutex);
        if (!bootIdInUse.isEmpty())
            return bootIdInUse;
    }
    static const QByteArray system = systemBootId();
    return system;
}

void DispatchMarks::useBootId(const QByteArray& id)
{
    QMutexLocker lock(&bootIdMutex);
    bootIdInUse = id;
}

QByteArray DispatchMarks::bootLine() const
{
    return m_bootId.isEmpty() ? QByteArray() : BootPrefix + m_bootId + '\n';
}

QString DispatchMarks::pathFor(const QString& storePath)
{
    if (storePath.isEmpty() || storePath == QLatin1String(":memory:") || storePath.startsWith(QLatin1String("file:")))
        return QString();
    return storePath + QStringLiteral("-kktmarks");
}

DispatchMarks::DispatchMarks(const QString& path) : m_path(path), m_bootId(bootId())
{
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        file.close();
        // Complete lines only: a line cut short (a power loss while it was
        // written) was never a mark, and it goes, so that it does not swallow
        // the next one.
        const qsizetype end = bytes.lastIndexOf('\n') + 1;
        // Where it cannot be cut off, the next line starts on a line of its own.
        m_endLineFirst = end < bytes.size() && !QFile::resize(m_path, end);
        QByteArray lastBoot;
        bool lastClosed = false;
        for (const QByteArray& line : bytes.left(end).split('\n')) {
            QString uuid;
            qint64 before = -1;
            if (readMark(line, &uuid, &before)) {
                m_marks << uuid;
                if (before >= 0)
                    m_before.insert(uuid, before);
                else
                    m_before.remove(uuid);
            } else if (line.startsWith(BootPrefix)) {
                lastBoot = line.mid(BootPrefix.size());
                lastClosed = false;
            } else if (line == ClosedLine) {
                lastClosed = true;
            } else if (!line.isEmpty()) {
                VL_LOG_WARNING("[KKT] op=marks status=error msg=unreadable line skipped file=", m_path);
            }
        }
        m_keptAtCompaction = m_marks.size();
        m_marksMayBeLost = !lastBoot.isEmpty() && !lastClosed && !m_bootId.isEmpty() && lastBoot != m_bootId;
        if (m_marksMayBeLost)
            VL_LOG_WARNING("[KKT] op=marks status=warning msg=the last run did not close before the machine "
                           "was started again file=", m_path);
    }
    // This run's line is on the disk before any of its marks: a later run
    // then knows which run a power cut ended.
    QString error;
    const QByteArray first = bootLine();
    if (!first.isEmpty() && (!open(&error) || !writeAll(m_fd, (m_endLineFirst ? QByteArray("\n") : QByteArray()) + first)
                             || ::fdatasync(m_fd) != 0)) {
        VL_LOG_WARNING("[KKT] op=marks status=error file=", m_path, " msg=", error.isEmpty() ? systemError() : error);
        m_endLineFirst = true;
    } else if (!first.isEmpty()) {
        m_endLineFirst = false;
    }
}

DispatchMarks::~DispatchMarks()
{
    if (m_fd < 0)
        return;
    // The marks reach the disk before the line that says this run closed.
    if (!m_bootId.isEmpty() && ::fdatasync(m_fd) == 0)
        writeAll(m_fd, (m_endLineFirst ? QByteArray("\n") : QByteArray()) + ClosedLine + '\n');
    ::close(m_fd);
}

bool DispatchMarks::open(QString* error)
{
    if (m_fd >= 0)
        return true;
    const QByteArray name = QFile::encodeName(m_path);
    m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        *error = systemError();
        return false;
    }
    return true;
}

bool DispatchMarks::mark(const QString& entryUuid, qint64 documentBefore, QString* error)
{
    QMutexLocker lock(&m_mutex);
    if (!m_path.isEmpty()) {
        QString reason;
        const QByteArray line = (m_endLineFirst ? QByteArray("\n") : QByteArray()) + lineOf(entryUuid, documentBefore);
        if (!open(&reason) || !writeAll(m_fd, line)) {
            if (reason.isEmpty())
                reason = systemError();
            *error = reason;
            VL_LOG_WARNING("[KKT] op=mark status=error file=", m_path, " msg=", reason);
            // A full disk may have taken part of the line: the next mark
            // starts on a line of its own, so that it is not joined to it.
            m_endLineFirst = true;
            return false;
        }
        m_endLineFirst = false;
    }
    m_marks << entryUuid;
    if (documentBefore >= 0)
        m_before.insert(entryUuid, documentBefore);
    else
        m_before.remove(entryUuid);
    return true;
}

QSet<QString> DispatchMarks::marked() const
{
    QMutexLocker lock(&m_mutex);
    return QSet<QString>(m_marks.cbegin(), m_marks.cend());
}

qint64 DispatchMarks::documentBefore(const QString& entryUuid) const
{
    QMutexLocker lock(&m_mutex);
    return m_before.value(entryUuid, -1);
}

QStringList DispatchMarks::markOrder() const
{
    QMutexLocker lock(&m_mutex);
    return m_marks;
}

bool DispatchMarks::wantsCompaction() const
{
    QMutexLocker lock(&m_mutex);
    return !m_compacting && m_marks.size() - m_keptAtCompaction >= std::max(CompactionMarks, m_rowsAtCompaction);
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
    QHash<QString, qint64> beforeOfKept;
    {
        QMutexLocker lock(&m_mutex);
        for (qsizetype at = 0; at < seen; ++at) {
            if (unmarked.contains(m_marks.at(at)))
                kept << m_marks.at(at);
        }
        for (const QString& mark : std::as_const(kept)) {
            if (m_before.contains(mark))
                beforeOfKept.insert(mark, m_before.value(mark));
        }
    }
    // The marks from here on: the kept ones, then those written meanwhile.
    const qsizetype rows = unmarked.size();
    const auto adopt = [this, &kept, seen, rows] {
        m_marks = kept + m_marks.mid(seen);
        m_rowsAtCompaction = rows;
        const QSet<QString> held(m_marks.cbegin(), m_marks.cend());
        m_before.removeIf([&held](const QHash<QString, qint64>::iterator& it) { return !held.contains(it.key()); });
        m_keptAtCompaction = m_marks.size();
        m_compacting = false;
        return true;
    };
    if (m_path.isEmpty()) {
        QMutexLocker lock(&m_mutex);
        return adopt();
    }

    const QString next = m_path + QStringLiteral(".new");
    const QByteArray nextName = QFile::encodeName(next);
    const int fd = ::open(nextName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    const auto failed = [&](int openFd) {
        VL_LOG_WARNING("[KKT] op=marks-compact status=error file=", next, " msg=", systemError());
        if (openFd >= 0)
            ::close(openFd);
        ::unlink(nextName.constData());
        return finish(false);
    };
    if (fd < 0)
        return failed(-1);
    // The kept marks reach the disk before the new file replaces the old one;
    // the file goes on naming this run.
    if (!writeAll(fd, bootLine() + linesOf(kept, beforeOfKept)) || ::fdatasync(fd) != 0)
        return failed(fd);

    QMutexLocker lock(&m_mutex);
    if (!writeAll(fd, linesOf(m_marks.mid(seen), m_before))
        || ::rename(nextName.constData(), QFile::encodeName(m_path).constData()) != 0) {
        lock.unlock();
        return failed(fd);
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    return adopt();
}

} // namespace Kkt
