#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace Kkt {

// The "sent" marks of fiscal tasks: the queue entries whose task was handed
// to a register's driver. A mark is one line (the entry's uuid) appended to a
// small file beside the store before the driver gets the task; a write of the
// file's own, no store transaction, so that the register never waits for the
// store's writer. The queue row takes the mark later in an ordinary write;
// until it has, the file is what tells a restart that the task may have
// reached the register (it is then never sent again). A mark may carry the
// register's document counter as it stood before the send ("<uuid> <n>"):
// what proves, after a restart, that the register never made the task's
// document (its counter has not moved); the last mark of an entry holds.
//
// An appended line survives a crash or kill of the program; it is not synced
// to the disk, so a power cut can take the last lines, and a line cut short
// is not read. So that a task they marked is not sent again after a power
// cut, each run starts with a line that names the machine's boot ("boot
// <id>", synced) and ends, when it is closed in order, with a line "closed"
// (after a sync of the marks). A run that did not close and was left by an
// earlier boot of the machine may have lost marks (marksMayBeLost()): every
// task it left queued may have reached the register. A file without boot
// lines (an earlier version's) is read as before. The file is rewritten now
// and then without the marks the store no longer needs (compact()), so that
// it stays small.
//
// One object per store file. mark() and marked() on any thread; compact()
// on a thread that may read the store.
class DispatchMarks
{
public:
    // The file beside a store file; an empty or in-memory store: none.
    static QString pathFor(const QString& storePath);

    // Reads the marks the file holds (a line cut short at its end is cut
    // off) and starts this run's part of it; an empty path keeps the marks
    // in memory only.
    explicit DispatchMarks(const QString& path);
    // Closes this run's part of the file (see above).
    ~DispatchMarks();
    DispatchMarks(const DispatchMarks&) = delete;
    DispatchMarks& operator=(const DispatchMarks&) = delete;

    // Appends the mark of the entry, with the register's document counter
    // before the send (-1: not known); false, with the reason, when the file
    // could not take it (the task must not be sent then).
    bool mark(const QString& entryUuid, qint64 documentBefore, QString* error);
    bool mark(const QString& entryUuid, QString* error) { return mark(entryUuid, -1, error); }
    // The marks held now (earlier runs' included).
    QSet<QString> marked() const;
    // The counter the entry's last mark carries; -1 when none.
    qint64 documentBefore(const QString& entryUuid) const;
    // The marked entries in the order they were sent (earlier runs' included).
    QStringList markOrder() const;
    // Whether enough marks came since the last compaction to rewrite the file:
    // CompactionMarks, or as many as the rows its last reading of the store
    // listed, if more (a compaction reads every queue row not yet holding its
    // mark: with a backlog of queued tasks read at every CompactionMarks
    // marks, a burst of n sales would read the queue n / CompactionMarks
    // times, each time longer; so each mark pays for one row read at most,
    // and the file holds at most about as many marks again as the backlog).
    bool wantsCompaction() const;
    // Whether the run before this one may have lost marks: it did not close,
    // and the machine was started again since.
    bool marksMayBeLost() const { return m_marksMayBeLost; }

    // The boot the runs are told apart by: the system's boot id, or the one a
    // program that emulates a restart of the machine set (empty: the
    // system's again). Empty where the system does not tell.
    static QByteArray bootId();
    static void useBootId(const QByteArray& id);

    // Rewrites the file with the marks still needed: those of entries that
    // `unmarkedRows` (the uuids of queue rows whose committed state does not
    // hold the mark yet, read when called) lists, and every mark appended
    // since the call began. False when the file could not be rewritten (it is
    // then left as it was). At most one runs at a time; another call returns
    // true at once.
    bool compact(const std::function<QSet<QString>()>& unmarkedRows);

    // Marks appended since the last compaction after which it is worth one.
    static constexpr qsizetype CompactionMarks = 1024;

private:
    // Opens the file for appending (under the mutex).
    bool open(QString* error);
    // This run's first line (with its line end).
    QByteArray bootLine() const;

    const QString m_path;
    mutable QMutex m_mutex;
    int m_fd = -1;
    // The marks in the file, in the order written, and the counters they carry.
    QStringList m_marks;
    QHash<QString, qint64> m_before;
    qsizetype m_keptAtCompaction = 0;
    // The rows the last compaction's reading of the store listed.
    qsizetype m_rowsAtCompaction = 0;
    bool m_compacting = false;
    // The file ends in a line cut short that could not be cut off.
    bool m_endLineFirst = false;
    const QByteArray m_bootId;
    bool m_marksMayBeLost = false;
};

} // namespace Kkt
