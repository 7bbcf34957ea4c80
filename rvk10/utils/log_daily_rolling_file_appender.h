#pragma once

#include <log4cpp/DailyRollingFileAppender.hh>
#include <string>

#include "utils/extended_appender.h"
#include "utils/file_compressor.h"
#include "utils/releasable_file_appender.h"

namespace Rvk10::Utils::Log {

// log4cpp's daily rolling file appender whose dated files are compressed after the roll-over.
class DailyRollingFileAppender : public ReleasableFileAppender<log4cpp::DailyRollingFileAppender>, public ExtendedAppender {
public:
    DailyRollingFileAppender(const std::string &name, const std::string &fileName, unsigned int maxDaysToKeep,
                             bool append, mode_t mode, bool cloned, const std::string &threadName = "DAILZIP");

    log4cpp::Appender *clone(const std::string &suffix) override;
    log4cpp::Layout *cloneLayout() override;
    log4cpp::Appender *appender() override { return this; }
    void releaseFile() override { releaseOwnFile(); }
    log4cpp::Appender *cloneWithNewFileName(const std::string &suffix, const std::string &fileName);
    void rollOver() override;

    const std::string &fileName() const { return _fileName; }
    FileCompressor &compressor() { return m_compressor; }

private:
    FileCompressor m_compressor;
};

}
