#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

namespace Kkt {

// The registers' answers the store could not take (a full or read-only
// store): one line per answer ("<queue entry uuid> <answer form>") in a small
// file beside the store, whose room is taken from the disk when the object is
// made, so that it can be written while the disk is full. A line is synced to
// the disk before keep() returns. The next start reads them (kept()) and the
// fiscal register service stores them; clear() then empties the file again.
// The file's end is the first zero byte of its room: a line cut short (a
// power cut while it was written) is not read.
//
// Any thread.
class AnswerKeep
{
public:
    // The room taken for the answers (an answer takes some hundred bytes to a
    // few kilobytes).
    static constexpr qint64 DefaultRoom = 512 * 1024;

    // The file beside a store file; an empty or in-memory store: none.
    static QString pathFor(const QString& storePath);

    // Reads what earlier runs kept and takes the file's room; an empty path
    // keeps nothing (keep() then answers false).
    explicit AnswerKeep(const QString& path, qint64 room = DefaultRoom);
    ~AnswerKeep();
    AnswerKeep(const AnswerKeep&) = delete;
    AnswerKeep& operator=(const AnswerKeep&) = delete;

    // Writes the entry's answer; false, with the reason, when the file could
    // not take it (no file, no room left).
    bool keep(const QString& entryUuid, const QByteArray& form, QString* error);
    // The answers earlier runs kept, by entry (the last one of an entry).
    QHash<QString, QByteArray> kept() const;
    // Whether this run wrote answers that clear() has not yet forgotten.
    bool holdsAnswers() const;
    // Forgets every answer in the file (their outcomes are in the store now).
    bool clear();

private:
    bool open(QString* error);

    const QString m_path;
    const qint64 m_room;
    mutable QMutex m_mutex;
    int m_fd = -1;
    // Where the next line goes.
    qint64 m_end = 0;
    QHash<QString, QByteArray> m_kept;
};

} // namespace Kkt
