#include "utils/log_syslog_appender.h"

#include "utils/log_pattern_layout.h"

namespace Rvk10::Utils::Log {

SyslogAppender::SyslogAppender(const std::string &name, const std::string &syslogName, int facility)
    : log4cpp::SyslogAppender(name, syslogName, facility), ExtendedAppender(false)
{
}

log4cpp::Appender *SyslogAppender::clone(const std::string &suffix)
{
    return new SyslogAppender(getName() + "#" + suffix, _syslogName, _facility);
}

log4cpp::Layout *SyslogAppender::cloneLayout()
{
    auto *layout = dynamic_cast<PatternLayout *>(&_getLayout());
    return layout ? layout->clone() : new PatternLayout();
}

}
