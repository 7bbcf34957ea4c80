#pragma once

#include <chrono>
#include <ctime>
#include <log4cpp/DailyRollingFileAppender.hh>
#include <log4cpp/LoggingEvent.hh>
#include <log4cpp/RollingFileAppender.hh>
#include <string>
#include <sys/types.h>
#include <type_traits>
#include <unistd.h>

#include "utils/log_batch.h"
#include "utils/log_line.h"
#include "utils/log_pattern_layout.h"

namespace Rvk10::Utils::Log {

// Opens a released log file again for appending, with the flags and mode it was first opened
// with but never truncating it (the lines written before the release stay): the descriptor,
// or -1.
int reopenReleasedFile(const std::string &fileName, int flags, mode_t mode);
// Writes all of the text to the descriptor (a write cut short or interrupted goes on); false
// when the file takes no more.
bool writeWhole(int fd, const std::string &text);

// One of log4cpp's file appenders (the plain, the size-rolling or the daily one) with two
// additions:
// - the lines of a batch (LogBatch, a call of the C interface) are kept and written with one
//   write, past the end of the call while they are young (see LogBatch for when they are
//   written and what a crash loses); closing the file, rolling it over and destroying the
//   appender write them first, so nothing kept is lost on a normal close;
// - its file can be closed until the next line it is given, which opens it again (see
//   ExtendedAppender::releaseFile).
// The roll-overs stay log4cpp's: the daily one at the first line of a new day, the size-based
// one once the file reaches its size.
template <class FileAppenderBase>
class ReleasableFileAppender : public FileAppenderBase, public KeepsLines, public LineAppender {
public:
    using FileAppenderBase::FileAppenderBase;
    ~ReleasableFileAppender() override { writeKept(); }

    void close() override
    {
        writeKept();
        FileAppenderBase::close();
    }
    bool reopen() override
    {
        writeKept();
        return FileAppenderBase::reopen();
    }
    void batchEnded() override
    {
        if (m_kept.empty() || std::chrono::steady_clock::now() - m_firstKept >= LogBatch::maxDelay ||
            !LogBatch::keeps(this))
            writeKept();
    }
    void writeKept() override
    {
        LogBatch::wrote(this);
        if (m_kept.empty())
            return;
        openReleased();
        if (this->_fd >= 0)
            writeWhole(this->_fd, m_kept);
        // A file that takes no more loses the lines, as a line written at once would.
        m_kept.clear();
    }

protected:
    void releaseOwnFile()
    {
        this->close();
        m_released = true;
    }

    void _append(const log4cpp::LoggingEvent &event) override { appendLine(LogLine(event)); }

public:
    void appendLine(const LogLine &line) override
    {
        openReleased();
        if constexpr (std::is_base_of_v<log4cpp::DailyRollingFileAppender, FileAppenderBase>) {
            // The day is looked up once per second of the lines.
            const auto seconds = static_cast<std::time_t>(line.seconds);
            if (seconds != m_dayCheckedAt) {
                std::tm day{};
                ::localtime_r(&seconds, &day);
                if (day.tm_year != this->_logsTime.tm_year || day.tm_mon != this->_logsTime.tm_mon ||
                    day.tm_mday != this->_logsTime.tm_mday) {
                    writeKept();
                    this->rollOver();
                    this->_logsTime = day;
                }
                m_dayCheckedAt = seconds;
            }
        }
        // Inside a call the age of the kept lines is looked at as the call ends (batchEnded).
        if (m_kept.empty() && LogBatch::active())
            m_firstKept = std::chrono::steady_clock::now();
        appendFormatted(this->_getLayout(), line, m_kept);
        if (LogBatch::writesNow(m_kept.size(), line.priority) || !LogBatch::keeps(this))
            writeKept();
        if constexpr (std::is_base_of_v<log4cpp::RollingFileAppender, FileAppenderBase>) {
            const off_t written = ::lseek(this->_fd, 0, SEEK_END);
            if (written >= 0 && static_cast<std::size_t>(written) + m_kept.size() >= this->_maxFileSize) {
                writeKept();
                this->rollOver();
            }
        }
    }

private:
    void openReleased()
    {
        if (m_released && (this->_fd = reopenReleasedFile(this->_fileName, this->_flags, this->_mode)) >= 0)
            m_released = false;
    }

    bool m_released = false;
    std::string m_kept;
    // When the first of the kept lines came.
    std::chrono::steady_clock::time_point m_firstKept;
    // The second of the last line whose day was looked up.
    std::time_t m_dayCheckedAt = -1;
};

}
