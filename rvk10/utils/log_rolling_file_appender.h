#pragma once

#include <log4cpp/RollingFileAppender.hh>
#include <string>

#include "utils/extended_appender.h"
#include "utils/file_compressor.h"
#include "utils/releasable_file_appender.h"

namespace Rvk10::Utils::Log {

// log4cpp's size-based rolling file appender whose first backup is compressed after each
// roll-over; the backups move up with their compressed forms.
class RollingFileAppender : public ReleasableFileAppender<log4cpp::RollingFileAppender>, public ExtendedAppender {
public:
    RollingFileAppender(const std::string &name, const std::string &fileName, size_t maxFileSize,
                        unsigned int maxBackupIndex, bool append, mode_t mode, bool cloned,
                        const std::string &threadName = "ROLLZIP");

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
