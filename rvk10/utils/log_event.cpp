#include "utils/log_event.h"

#include <pthread.h>
#include <unistd.h>

#include "utils/log_line.h"
#include "utils/string_utils.h"
#include "utils/thread_names.h"

namespace Rvk10::Utils::Log {

namespace {

thread_local const LogEvent *currentLogEvent = nullptr;

// The process number as events show it ("%010d"), made once per process: a child made by
// fork() makes its own.
std::string &shownProcessId()
{
    static std::string *shown = [] {
        ::pthread_atfork(nullptr, nullptr, [] { shownProcessId().clear(); });
        return new std::string();
    }();
    return *shown;
}

}

const std::string &LogEvent::processIdText()
{
    std::string &shown = shownProcessId();
    if (shown.empty())
        shown = StringUtils::format("%010d", static_cast<int>(::getpid()));
    return shown;
}

LogEvent::LogEvent(const std::string &category, const std::string &message, log4cpp::Priority::Value priority,
                   const std::string &labelText)
    : log4cpp::LoggingEvent(category, message, std::string(), priority),
      threadLabel(Threading::currentThreadName()),
      processId(processIdText()),
      label(labelText)
{
    // log4cpp's time stamp of the event (gettimeofday), its seconds read back as the unsigned
    // 32-bit count they are kept in: right until 2106.
    seconds = static_cast<std::int64_t>(static_cast<std::uint32_t>(timeStamp.getSeconds()));
    microseconds = timeStamp.getMicroSeconds();
    currentLogEvent = this;
}

LogEvent::LogEvent(const LogLine &line)
    : log4cpp::LoggingEvent(std::string(line.category), std::string(line.message), std::string(line.ndc),
                            line.priority),
      threadLabel(Threading::currentThreadName()),
      processId(processIdText()),
      label(line.label),
      seconds(line.seconds),
      microseconds(line.microseconds)
{
    currentLogEvent = this;
}

LogEvent::~LogEvent()
{
    if (currentLogEvent == this)
        currentLogEvent = nullptr;
}

const LogEvent *LogEvent::extensionOf(const log4cpp::LoggingEvent &event)
{
    return currentLogEvent && static_cast<const log4cpp::LoggingEvent *>(currentLogEvent) == &event ? currentLogEvent
                                                                                                   : nullptr;
}

}
