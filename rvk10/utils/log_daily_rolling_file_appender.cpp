#include "utils/log_daily_rolling_file_appender.h"

#include "utils/log_pattern_layout.h"
#include "utils/os_utils.h"
#include "utils/string_utils.h"

namespace Rvk10::Utils::Log {

DailyRollingFileAppender::DailyRollingFileAppender(const std::string &name, const std::string &fileName,
                                                   unsigned int maxDaysToKeep, bool append, mode_t mode, bool cloned,
                                                   const std::string &threadName)
    : ReleasableFileAppender<log4cpp::DailyRollingFileAppender>(name, OSUtils::documentsFilePath(fileName), maxDaysToKeep, append, mode),
      ExtendedAppender(cloned), m_compressor(threadName)
{
}

log4cpp::Appender *DailyRollingFileAppender::clone(const std::string &suffix)
{
    return cloneWithNewFileName(suffix, _fileName);
}

log4cpp::Appender *DailyRollingFileAppender::cloneWithNewFileName(const std::string &suffix, const std::string &fileName)
{
    return new DailyRollingFileAppender(getName() + "#" + suffix, fileName, getMaxDaysToKeep(), getAppend(), getMode(),
                                        true, "DAILZIP");
}

log4cpp::Layout *DailyRollingFileAppender::cloneLayout()
{
    auto *layout = dynamic_cast<PatternLayout *>(&_getLayout());
    return layout ? layout->clone() : new PatternLayout();
}

void DailyRollingFileAppender::rollOver()
{
    const std::string dated = StringUtils::format("%s.%04d-%02d-%02d", _fileName.c_str(), _logsTime.tm_year + 1900,
                                                  _logsTime.tm_mon + 1, _logsTime.tm_mday);
    log4cpp::DailyRollingFileAppender::rollOver();
    m_compressor.zip(dated);
}

}
