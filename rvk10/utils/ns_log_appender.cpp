#include "utils/ns_log_appender.h"

#include <atomic>
#include <chrono>
#include <sys/stat.h>
#include <syslog.h>

#include "utils/log_pattern_layout.h"

namespace Rvk10::Utils::Log {

NSLogAppender::NSLogAppender(const std::string &name, bool cloned) : log4cpp::LayoutAppender(name), ExtendedAppender(cloned) {}

NSLogAppender::~NSLogAppender() = default;

log4cpp::Appender *NSLogAppender::clone(const std::string &suffix)
{
    return new NSLogAppender(getName() + "#" + suffix, true);
}

log4cpp::Layout *NSLogAppender::cloneLayout()
{
    auto *layout = dynamic_cast<PatternLayout *>(&_getLayout());
    return layout ? layout->clone() : new PatternLayout();
}

namespace {

// Whether the system log listens. Without it syslog(3) tries to connect anew for every
// message (a socket, a failed connect and a close each time); the answer is kept for a few
// seconds, so a system log that starts later is found.
bool systemLogListens()
{
    using Clock = std::chrono::steady_clock;
    static std::atomic<long long> checkedAt{-1};
    static std::atomic<bool> listens{false};
    const long long now = std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
    const long long last = checkedAt.load();
    if (last < 0 || now - last >= 5) {
        struct stat status {};
        listens = ::stat("/dev/log", &status) == 0 && S_ISSOCK(status.st_mode);
        checkedAt = now;
    }
    return listens;
}

}

void NSLogAppender::_append(const log4cpp::LoggingEvent &event)
{
    appendLine(LogLine(event));
}

void NSLogAppender::appendLine(const LogLine &line)
{
    if (!systemLogListens())
        return;
    std::string text;
    appendFormatted(_getLayout(), line, text);
    ::syslog(LOG_USER | LOG_INFO, "%s", text.c_str());
}

}
