#include "utils/log_file_appender.h"

#include "fiscal_printer/path.h"
#include "utils/log_pattern_layout.h"
#include "utils/os_utils.h"
#include "utils/string_utils.h"

namespace Rvk10::Utils::Log {

FileAppender::FileAppender(const std::string &name, const std::string &fileName, bool append, mode_t mode, bool cloned,
                           const std::string &threadName)
    : ReleasableFileAppender<log4cpp::FileAppender>(name, OSUtils::documentsFilePath(fileName), append, mode), ExtendedAppender(cloned),
      m_compressor(threadName)
{
}

log4cpp::Appender *FileAppender::clone(const std::string &suffix)
{
    return cloneWithNewFileName(suffix, _fileName);
}

log4cpp::Appender *FileAppender::cloneWithNewFileName(const std::string &suffix, const std::string &fileName)
{
    return new FileAppender(getName() + "#" + suffix, fileName, getAppend(), getMode(), true, "LOGZIP");
}

log4cpp::Layout *FileAppender::cloneLayout()
{
    auto *layout = dynamic_cast<PatternLayout *>(&_getLayout());
    return layout ? layout->clone() : new PatternLayout();
}

std::string FileAppender::cloneFileName(const std::string &fileName, const std::string &suffix)
{
    const filesystem::path file(fileName);
    const std::string stem = (file.parent_path() / filesystem::path(file.filename(false))).str();
    const std::size_t dot = file.filename(true).rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : file.filename(true).substr(dot + 1);
    return StringUtils::format("%s-%s.%s", stem.c_str(), suffix.c_str(), extension.c_str());
}

}
