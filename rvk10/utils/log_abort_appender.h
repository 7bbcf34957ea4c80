#pragma once

#include <log4cpp/AbortAppender.hh>

#include "utils/extended_appender.h"

namespace Rvk10::Utils::Log {

// log4cpp's appender that aborts the process on an event.
class AbortAppender : public log4cpp::AbortAppender, public ExtendedAppender {
public:
    AbortAppender(const std::string &name, bool cloned);

    log4cpp::Appender *clone(const std::string &suffix) override;
    log4cpp::Layout *cloneLayout() override { return nullptr; }
    log4cpp::Appender *appender() override { return this; }
};

}
