#pragma once

#include <log4cpp/OstreamAppender.hh>

#include "utils/extended_appender.h"

namespace Rvk10::Utils::Log {

// The console appender (standard output).
class ConsoleAppender : public log4cpp::OstreamAppender, public ExtendedAppender {
public:
    ConsoleAppender(const std::string &name, std::ostream *stream, bool cloned);

    log4cpp::Appender *clone(const std::string &suffix) override;
    log4cpp::Layout *cloneLayout() override;
    log4cpp::Appender *appender() override { return this; }
};

}
