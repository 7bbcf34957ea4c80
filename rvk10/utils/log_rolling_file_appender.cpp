#include "utils/log_rolling_file_appender.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "utils/log_pattern_layout.h"
#include "utils/os_utils.h"

namespace Rvk10::Utils::Log {

RollingFileAppender::RollingFileAppender(const std::string &name, const std::string &fileName, size_t maxFileSize,
                                         unsigned int maxBackupIndex, bool append, mode_t mode, bool cloned,
                                         const std::string &threadName)
    : ReleasableFileAppender<log4cpp::RollingFileAppender>(name, OSUtils::documentsFilePath(fileName), maxFileSize, maxBackupIndex, append, mode),
      ExtendedAppender(cloned), m_compressor(threadName)
{
}

log4cpp::Appender *RollingFileAppender::clone(const std::string &suffix)
{
    return cloneWithNewFileName(suffix, _fileName);
}

log4cpp::Appender *RollingFileAppender::cloneWithNewFileName(const std::string &suffix, const std::string &fileName)
{
    const unsigned int backups = getMaxBackupIndex() == 0 ? 1 : getMaxBackupIndex();
    return new RollingFileAppender(getName() + "#" + suffix, fileName, getMaxFileSize(), backups, getAppend(), getMode(),
                                   true, "ROLLZIP");
}

log4cpp::Layout *RollingFileAppender::cloneLayout()
{
    auto *layout = dynamic_cast<PatternLayout *>(&_getLayout());
    return layout ? layout->clone() : new PatternLayout();
}

void RollingFileAppender::rollOver()
{
    // The compression of the previous backup 1 must end before the backups move.
    m_compressor.wait();
    ::close(_fd);
    const unsigned int highest = _maxBackupIndex == 0 ? 1 : _maxBackupIndex;
    const auto backup = [this](unsigned int index) { return _fileName + "." + std::to_string(index); };
    std::remove(backup(highest).c_str());
    std::remove((backup(highest) + ".gz").c_str());
    for (unsigned int index = highest - 1; index >= 1; --index) {
        std::rename((backup(index) + ".gz").c_str(), (backup(index + 1) + ".gz").c_str());
        std::rename(backup(index).c_str(), backup(index + 1).c_str());
    }
    std::rename(_fileName.c_str(), backup(1).c_str());
    m_compressor.zip(backup(1));
    _fd = ::open(_fileName.c_str(), _flags, _mode);
}

}
