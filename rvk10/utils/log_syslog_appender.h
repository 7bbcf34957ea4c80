#pragma once

#include <log4cpp/SyslogAppender.hh>

#include "utils/extended_appender.h"

namespace Rvk10::Utils::Log {

// log4cpp's appender to the local system log. Its copies are not marked as copies.
class SyslogAppender : public log4cpp::SyslogAppender, public ExtendedAppender {
public:
    SyslogAppender(const std::string &name, const std::string &syslogName, int facility);

    log4cpp::Appender *clone(const std::string &suffix) override;
    log4cpp::Layout *cloneLayout() override;
    log4cpp::Appender *appender() override { return this; }
};

}
