#include "utils/log_abort_appender.h"

namespace Rvk10::Utils::Log {

AbortAppender::AbortAppender(const std::string &name, bool cloned) : log4cpp::AbortAppender(name), ExtendedAppender(cloned) {}

log4cpp::Appender *AbortAppender::clone(const std::string &suffix)
{
    return new AbortAppender(getName() + "#" + suffix, true);
}

}
