#pragma once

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
// together at its end: the file and system-log appenders keep the lines of the batch and
// write them at once when the outermost batch of the thread ends, when they hold much, when
// a line of ERROR or above comes, and on every pass of the logger's poller. Outside a batch
// every line is written as it comes. Nested batches on one thread are one batch.
class LogBatch {
public:
    LogBatch();
    ~LogBatch();
    LogBatch(const LogBatch &) = delete;
    LogBatch &operator=(const LogBatch &) = delete;

    // Whether the calling thread is inside a batch.
    static bool active();
    // Whether an appender that keeps `kept` bytes, with a line of that priority just added,
    // writes them now.
    static bool writesNow(std::size_t kept, log4cpp::Priority::Value priority);
    // The appenders that keep lines, so that the end of a batch writes them; an appender
    // leaves the list when it writes or closes. Called under the logger's lock, as every
    // appender's output is.
    static void keeps(KeepsLines *appender);
    static void wrote(KeepsLines *appender);
    // Writes what every appender keeps (force), or tells every appender that keeps lines that a
    // batch has ended.
    static void writeAll(bool force = true);
};

}
