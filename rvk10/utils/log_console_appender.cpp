#include "utils/log_console_appender.h"

#include "utils/log_pattern_layout.h"

namespace Rvk10::Utils::Log {

ConsoleAppender::ConsoleAppender(const std::string &name, std::ostream *stream, bool cloned)
    : log4cpp::OstreamAppender(name, stream), ExtendedAppender(cloned)
{
}

log4cpp::Appender *ConsoleAppender::clone(const std::string &suffix)
{
    return new ConsoleAppender(getName() + "#" + suffix, _stream, true);
}

log4cpp::Layout *ConsoleAppender::cloneLayout()
{
    auto *layout = dynamic_cast<PatternLayout *>(&_getLayout());
    return layout ? layout->clone() : new PatternLayout();
}

}
