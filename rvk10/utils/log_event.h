#pragma once

#include <cstdint>
#include <log4cpp/LoggingEvent.hh>
#include <string>

namespace Rvk10::Utils::Log {

struct LogLine;

// A logging event with the fields the library's layouts show beyond log4cpp's own: the
// thread name of the library, the process id, the label of the handle and a 64-bit time.
// While the logger hands it to the appenders it is the calling thread's current event, made
// and used on that thread: the thread name and the process id are the thread's and the
// process's own texts, not copies.
struct LogEvent : public log4cpp::LoggingEvent {
    LogEvent(const std::string &category, const std::string &message, log4cpp::Priority::Value priority,
             const std::string &label);
    // The event of a line (LogLine::event), with the line's time.
    explicit LogEvent(const LogLine &line);
    ~LogEvent();
    LogEvent(const LogEvent &) = delete;
    LogEvent &operator=(const LogEvent &) = delete;

    // The library's fields of an event being logged on this thread, or null for another event.
    static const LogEvent *extensionOf(const log4cpp::LoggingEvent &event);
    // The process id as events show it ("%010d").
    static const std::string &processIdText();

    const std::string &threadLabel;
    const std::string &processId;
    std::string label;
    std::int64_t seconds;
    int microseconds;
};

}
