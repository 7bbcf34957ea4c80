#pragma once

#include <cstdint>
#include <log4cpp/Priority.hh>
#include <memory>
#include <string>
#include <string_view>

namespace log4cpp {
class LoggingEvent;
}

namespace Rvk10::Utils::Log {

struct LogEvent;

// One line being logged as the library's appenders and layouts take it: its fields where they
// already are (no copies), and the text the first pattern layout made of it, which a layout
// whose pattern is that one's or its tail takes instead of formatting the line again (see
// PatternLayout). A log4cpp event is made of the line only for an appender or a layout that
// takes nothing else.
struct LogLine {
    // The fields of the logger's line: the thread's name and the process id as events show them.
    LogLine(std::string_view category, std::string_view message, log4cpp::Priority::Value priority,
            std::string_view label);
    // The fields of a log4cpp event (with the library's own where it is one of the library's).
    explicit LogLine(const log4cpp::LoggingEvent &event);
    ~LogLine();
    LogLine(const LogLine &) = delete;
    LogLine &operator=(const LogLine &) = delete;

    // The line as a log4cpp event: the one it was made of, else one made once.
    const log4cpp::LoggingEvent &event() const;

    std::string_view category;
    std::string_view message;
    std::string_view ndc;
    log4cpp::Priority::Value priority;
    std::string_view threadLabel;
    std::string_view processId;
    std::string_view label;
    std::int64_t seconds = 0;
    int microseconds = 0;

    // The text a pattern layout made of the line, and where each of its components begins in it.
    // The text is the line's own unless its writer lends one (whose memory stays from line to
    // line).
    struct Formatted {
        static constexpr std::size_t maxComponents = 24;
        const void *layout = nullptr;
        std::uint64_t layoutId = 0;
        std::string own;
        std::string *text = &own;
        std::uint32_t starts[maxComponents] = {};
    };
    mutable Formatted formatted;

private:
    const log4cpp::LoggingEvent *m_event = nullptr;
    mutable std::unique_ptr<LogEvent> m_made;
};

// An appender that takes the library's lines as they are (LogCategory hands them over without
// a log4cpp event, after its threshold).
class LineAppender {
public:
    virtual ~LineAppender() = default;
    virtual void appendLine(const LogLine &line) = 0;
};

}
