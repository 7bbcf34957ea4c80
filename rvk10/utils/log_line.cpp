#include "utils/log_line.h"

#include <sys/time.h>

#include "utils/log_event.h"
#include "utils/thread_names.h"

namespace Rvk10::Utils::Log {

LogLine::LogLine(std::string_view categoryName, std::string_view text, log4cpp::Priority::Value level,
                 std::string_view labelText)
    : category(categoryName), message(text), priority(level), threadLabel(Threading::currentThreadName()),
      processId(LogEvent::processIdText()), label(labelText)
{
    // The clock of log4cpp's time stamps.
    timeval now{};
    ::gettimeofday(&now, nullptr);
    seconds = static_cast<std::int64_t>(now.tv_sec);
    microseconds = static_cast<int>(now.tv_usec);
}

LogLine::LogLine(const log4cpp::LoggingEvent &source)
    : category(source.categoryName), message(source.message), ndc(source.ndc), priority(source.priority),
      m_event(&source)
{
    if (const LogEvent *extended = LogEvent::extensionOf(source)) {
        threadLabel = extended->threadLabel;
        processId = extended->processId;
        label = extended->label;
        seconds = extended->seconds;
        microseconds = extended->microseconds;
    } else {
        threadLabel = Threading::currentThreadName();
        seconds = source.timeStamp.getSeconds();
        microseconds = source.timeStamp.getMicroSeconds();
    }
}

LogLine::~LogLine() = default;

const log4cpp::LoggingEvent &LogLine::event() const
{
    if (m_event)
        return *m_event;
    if (!m_made)
        m_made = std::make_unique<LogEvent>(*this);
    return *m_made;
}

}
