#include "utils/log_category.h"

#include <algorithm>
#include <log4cpp/Appender.hh>
#include <log4cpp/Filter.hh>

#include "utils/log_line.h"

namespace Rvk10::Utils::Log {

LogCategory::LogCategory(const std::string &name, LogCategory *parent) : m_name(name), m_parent(parent) {}

log4cpp::Priority::Value LogCategory::chainedPriority() const
{
    for (const LogCategory *category = this; category; category = category->m_parent)
        if (category->m_priority != log4cpp::Priority::NOTSET)
            return category->m_priority;
    return log4cpp::Priority::NOTSET;
}

void LogCategory::addAppender(log4cpp::Appender *appender)
{
    if (appender && std::find(m_appenders.begin(), m_appenders.end(), appender) == m_appenders.end()) {
        m_appenders.push_back(appender);
        m_lineAppenders.push_back(dynamic_cast<LineAppender *>(appender));
    }
}

void LogCategory::callAppenders(const LogLine &line) const
{
    for (const LogCategory *category = this; category; category = category->m_parent) {
        for (std::size_t i = 0; i < category->m_appenders.size(); ++i) {
            log4cpp::Appender *appender = category->m_appenders[i];
            LineAppender *own = category->m_lineAppenders[i];
            // What log4cpp's doAppend looks at first: the appender's threshold and filter (a
            // filter takes log4cpp's events only).
            if (!own || appender->getFilter()) {
                appender->doAppend(line.event());
                continue;
            }
            const log4cpp::Priority::Value threshold = appender->getThreshold();
            if (threshold == log4cpp::Priority::NOTSET || line.priority <= threshold)
                own->appendLine(line);
        }
        if (!category->m_additivity)
            break;
    }
}

}
