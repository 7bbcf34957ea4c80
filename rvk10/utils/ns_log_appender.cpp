#include "utils/ns_log_appender.h"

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

void NSLogAppender::_append(const log4cpp::LoggingEvent &event)
{
    const std::string text = _getLayout().format(event);
    ::syslog(LOG_USER | LOG_INFO, "%s", text.c_str());
}

}
