#pragma once

#include <log4cpp/LayoutAppender.hh>

#include "utils/extended_appender.h"
#include "utils/log_line.h"

namespace Rvk10::Utils::Log {

// The system-log appender: each event, formatted by the layout, goes to syslog(3) as one
// message (never used as a format itself).
class NSLogAppender : public log4cpp::LayoutAppender, public ExtendedAppender, public LineAppender {
public:
    NSLogAppender(const std::string &name, bool cloned);
    ~NSLogAppender() override;

    bool reopen() override { return true; }
    void close() override {}
    log4cpp::Appender *clone(const std::string &suffix) override;
    log4cpp::Layout *cloneLayout() override;
    log4cpp::Appender *appender() override { return this; }
    void appendLine(const LogLine &line) override;

protected:
    void _append(const log4cpp::LoggingEvent &event) override;
};

}
