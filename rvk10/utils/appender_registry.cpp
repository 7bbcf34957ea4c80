#include "utils/appender_registry.h"

#include <climits>

#include <log4cpp/Appender.hh>
#include <log4cpp/Layout.hh>

#include "utils/extended_appender.h"
#include "utils/log_daily_rolling_file_appender.h"
#include "utils/log_file_appender.h"
#include "utils/log_rolling_file_appender.h"

namespace Rvk10::Utils::Log {

namespace {

// The longest ending a roll-over gives a file: a daily copy's ".YYYY-MM-DD" (a backup's
// number is shorter) and the compressed copy's ".gz".
constexpr std::size_t rollOverRoom = sizeof(".YYYY-MM-DD.gz") - 1;

const std::string *fileNameOf(log4cpp::Appender *appender)
{
    if (auto *file = dynamic_cast<FileAppender *>(appender))
        return &file->fileName();
    if (auto *daily = dynamic_cast<DailyRollingFileAppender *>(appender))
        return &daily->fileName();
    if (auto *rolling = dynamic_cast<RollingFileAppender *>(appender))
        return &rolling->fileName();
    return nullptr;
}

}

AppenderRegistry::AppenderRegistry() = default;

AppenderRegistry::~AppenderRegistry()
{
    clear();
}

void AppenderRegistry::add(log4cpp::Appender *appender)
{
    m_owned.emplace_back(appender);
    m_byName[appender->getName()] = appender;
    auto *extended = dynamic_cast<ExtendedAppender *>(appender);
    if (extended && !extended->isCloned())
        m_originals[appender->getName()] = extended;
    else
        m_originals.erase(appender->getName());
}

log4cpp::Appender *AppenderRegistry::find(const std::string &name) const
{
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
}

std::vector<std::string> AppenderRegistry::names() const
{
    std::vector<std::string> result;
    for (const auto &entry : m_byName)
        result.push_back(entry.first);
    return result;
}

void AppenderRegistry::cloneAppenders(const std::string &suffix)
{
    // Adding a copy leaves the originals as they are.
    for (const auto &[name, extended] : m_originals) {
        log4cpp::Appender *appender = m_byName.at(name);
        // A handle made again under an identifier writes the copies its first handle made:
        // a second copy would open the same file once more and keep it open for good.
        if (find(name + "#" + suffix))
            continue;
        log4cpp::Appender *copy;
        if (auto *file = dynamic_cast<FileAppender *>(appender))
            copy = file->cloneWithNewFileName(suffix, FileAppender::cloneFileName(file->fileName(), suffix));
        else if (auto *daily = dynamic_cast<DailyRollingFileAppender *>(appender))
            copy = daily->cloneWithNewFileName(suffix, FileAppender::cloneFileName(daily->fileName(), suffix));
        else if (auto *rolling = dynamic_cast<RollingFileAppender *>(appender))
            copy = rolling->cloneWithNewFileName(suffix, FileAppender::cloneFileName(rolling->fileName(), suffix));
        else
            copy = extended->clone(suffix);
        if (log4cpp::Layout *layout = extended->cloneLayout())
            copy->setLayout(layout);
        copy->setThreshold(appender->getThreshold());
        add(copy);
    }
}

bool AppenderRegistry::copiesCanNameFiles(const std::string &suffix) const
{
    for (const auto &original : m_originals) {
        const std::string *fileName = fileNameOf(m_byName.at(original.first));
        if (!fileName)
            continue;
        const std::string copy = FileAppender::cloneFileName(*fileName, suffix);
        const std::size_t slash = copy.rfind('/');
        const std::size_t length = slash == std::string::npos ? copy.size() : copy.size() - slash - 1;
        if (length + rollOverRoom > NAME_MAX)
            return false;
    }
    return true;
}

void AppenderRegistry::releaseCopiesFiles(const std::string &suffix)
{
    for (const auto &original : m_originals) {
        if (auto *copy = dynamic_cast<ExtendedAppender *>(find(original.first + "#" + suffix)))
            copy->releaseFile();
    }
}

void AppenderRegistry::clear()
{
    for (auto &appender : m_owned)
        appender->close();
    m_byName.clear();
    m_originals.clear();
    m_owned.clear();
}

}
