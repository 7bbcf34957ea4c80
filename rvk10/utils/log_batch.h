#pragma once

#include <chrono>
#include <cstddef>
#include <log4cpp/Priority.hh>

namespace Rvk10::Utils::Log {

// An appender that keeps the lines of a batch until it writes them.
class KeepsLines {
public:
    virtual ~KeepsLines() = default;
    virtual void writeKept() = 0;
    // A batch has ended: the appender writes what it keeps, or keeps it a while longer where
    // its output is dearer than a short delay (and stays on the list, see LogBatch::keeps).
    virtual void batchEnded() { writeKept(); }

private:
    friend class LogBatch;
    // Whether the appender is on the list of those that keep lines (LogBatch::keeps).
    bool m_listed = false;
};

// A stretch of work on one thread (a call of the C interface) whose log lines are written
// together: the file and system-log appenders keep the lines of the batch past its end while
// they are young, and write them when they hold much (keptLimit), when a line of ERROR or
// above comes, when the outermost batch of a thread ends with the oldest of them older than
// maxDelay, on every pass of the logger's poller, on the close of a register, the destroy of a
// handle, a new configuration and the process's normal exit. Outside a batch every line is
// written as it comes. Nested batches on one thread are one batch.
// A crash loses what is kept: while calls go on, at most the lines of the last maxDelay; once
// they stop, the lines since the last write, which the poller's next pass would have written.
class LogBatch {
public:
    // What an appender keeps before it writes, whatever the batch, and how long it keeps a line
    // past the end of a batch.
    static constexpr std::size_t keptLimit = 64 * 1024;
    static constexpr std::chrono::seconds maxDelay{1};

    LogBatch();
    ~LogBatch();
    LogBatch(const LogBatch &) = delete;
    LogBatch &operator=(const LogBatch &) = delete;

    // Whether the calling thread is inside a batch.
    static bool active();
    // The outermost batch of the calling thread writes everything kept as it ends, whatever its
    // age (the end of a register's session).
    static void writeAllAtEnd();
    // Whether an appender that keeps `kept` bytes, with a line of that priority just added,
    // writes them now.
    static bool writesNow(std::size_t kept, log4cpp::Priority::Value priority);
    // The appenders that keep lines, so that the end of a batch writes them; an appender
    // leaves the list when it writes or closes. Called under the logger's lock, as every
    // appender's output is. False when the appender could not be listed (no memory): it then
    // writes what it keeps at once.
    static bool keeps(KeepsLines *appender) noexcept;
    static void wrote(KeepsLines *appender);
    // Writes what every appender keeps (force), or tells every appender that keeps lines that a
    // batch has ended.
    static void writeAll(bool force = true);
};

}
